/*
 * Drives start-up in two stages. Main takes the single-instance lock, shows the splash and gives
 * it two steps to run later, createOptions then showMainWindow. showMainWindow builds the main
 * window around the options dialog, makes the dialog its child, runs the registration callback and
 * then the window's load. The destructor deletes the splash, then the main window, then the
 * options dialog if it still exists.
 */
#include "shell/ui/KovaProgram.h"

#include "common/AppContext.h"
#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SettingsStore.h"
#include "common/SingleInstance.h"
#include "shell/ui/MdiMain.h"
#include "shell/ui/frmOptions.h"
#include "shell/ui/frmSplash.h"

namespace kova::shell
{

KovaProgram::KovaProgram(AppContext &context, std::function<void(MdiMain &)> registerWindows, QObject *parent)
    : QObject(parent), m_context(context), m_registerWindows(std::move(registerWindows))
{
}

KovaProgram::~KovaProgram()
{
    // The QPointer reads null once the splash has been deleted elsewhere, so it is never deleted
    // twice.
    if (m_splash)
        delete m_splash.data();
    // Deleting the main window also deletes the options dialog once that is its child; the
    // QPointer then reads null and the delete below is skipped.
    m_main.reset();
    // Owned by the main window once that exists.
    if (m_options)
        delete m_options.data();
}

frmSplash *KovaProgram::splash() const
{
    return m_splash.data();
}

frmOptions *KovaProgram::options() const
{
    return m_options.data();
}

bool KovaProgram::Main()
{
    m_instance = std::make_unique<SingleInstance>(QStringLiteral("Kovador!-KOVA2k"));
    if (!m_instance->tryAcquire()) {
        if (m_context.prompter)
            m_context.prompter->message(QStringLiteral("An Instance of the Kovador! is already Running"),
                                        QStringLiteral("KOVA"), Buttons::Ok);
        // The lock object is dropped, so nothing of the failed run is kept.
        m_instance.reset();
        return false;
    }
    m_splash = new frmSplash;
    // The splash's creation stores the program's folder; a failure is ignored.
    try {
        if (m_context.settings)
            m_context.settings->setValue(QStringLiteral("Settings"), QStringLiteral("Path"),
                                         AppPaths::programFolder());
    } catch (...) {
    }
    // Both steps check for an existing object first, so running them again creates no second
    // dialog or window.
    m_splash->seventhTickSteps = {[this] { createOptions(); }, [this] { showMainWindow(); }};
    m_splash->show();
    m_splash->repaint();
    return true;
}

void KovaProgram::createOptions()
{
    if (!m_options)
        m_options = new frmOptions(m_context);
}

void KovaProgram::showMainWindow()
{
    if (m_main)
        return;
    // The dialog may still be null here if createOptions has not run; the main window then gets no
    // settings dialog.
    m_main = std::make_unique<MdiMain>(m_context, m_options.data());
    if (m_options) {
        // Owned by the main window from now on, centred on it when shown.
        m_options->setParent(m_main.get(), m_options->windowFlags());
    }
    if (m_registerWindows)
        m_registerWindows(*m_main);
    m_main->Form_Load();
    m_main->show();
}

} // namespace kova::shell
