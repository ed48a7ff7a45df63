#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kova
{
struct AppContext;
class SingleInstance;
} // namespace kova

namespace kova::shell
{

class MdiMain;
class WindowRegistry;
class frmOptions;
class frmSplash;

// The main program's life cycle: the single-instance test, the splash, the
// hidden settings dialog, the main window and its load.
class KovaProgram : public QObject
{
    Q_OBJECT
public:
    // registerWindows plugs the document windows into the main window's
    // registry before its load runs.
    explicit KovaProgram(AppContext &context, std::function<void(MdiMain &)> registerWindows = {},
                         QObject *parent = nullptr);
    ~KovaProgram() override;

    // Entry: false when another instance runs (the user was told so and
    // nothing else was created or written).
    bool Main();

    frmSplash *splash() const;
    frmOptions *options() const;
    MdiMain *mainWindow() const { return m_main.get(); }

    // The 7th splash tick's steps, in order.
    void createOptions();
    void showMainWindow();

private:
    AppContext &m_context;
    std::function<void(MdiMain &)> m_registerWindows;
    std::unique_ptr<SingleInstance> m_instance;
    QPointer<frmSplash> m_splash;
    QPointer<frmOptions> m_options;
    std::unique_ptr<MdiMain> m_main;
};

} // namespace kova::shell
