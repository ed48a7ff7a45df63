/*
 * Builds the frameless splash: the updater picture across both columns, a red wait line, and a
 * caption beside the blue file label that setLabel changes. The window's size is fixed once, from
 * its layout, and it is centred on the primary screen.
 */
#include "updater/ui/frmSplash.h"
#include "common/ui/HiDpi.h"
#include "updater/ui/Artwork.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace kova::updater
{

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#frmSplash { border: 2px solid #203060; }"));
    auto *layout = new QGridLayout(this);
    setWindowIcon(programIcon());
    auto *picture = new hidpi::ArtLabel(this);
    picture->setObjectName(QStringLiteral("imgPicture"));
    // The picture is redrawn for each device pixel ratio, so it stays sharp on high-DPI screens.
    picture->setDrawing([](qreal ratio) { return updaterPicture(QSize(420, 100), ratio); });
    layout->addWidget(picture, 0, 0, 1, 2);
    auto *wait =
        new QLabel(QStringLiteral("Downloading Updater Files....          Please wait......."), this);
    wait->setObjectName(QStringLiteral("lblWait"));
    wait->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    wait->setAlignment(Qt::AlignCenter);
    layout->addWidget(wait, 1, 0, 1, 2);
    auto *caption = new QLabel(QStringLiteral("Downloading File:"), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    layout->addWidget(caption, 2, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblFile"));
    m_label->setStyleSheet(QStringLiteral("color: blue;"));
    layout->addWidget(m_label, 2, 1);
    layout->setColumnStretch(1, 1);
    // The size hint can only enlarge the 440 by 170 minimum; after this the window never resizes,
    // even for a long file name.
    setFixedSize(sizeHint().expandedTo(QSize(440, 170)));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::setLabel(const QString &text)
{
    m_label->setText(text);
    // repaint paints at once, not at the next event loop pass, so the new name shows even while
    // the caller is busy and no events are processed.
    if (isVisible())
        repaint();
}

QString frmSplash::label() const
{
    return m_label->text();
}

} // namespace kova::updater
