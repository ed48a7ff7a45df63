#pragma once
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QShortcut;

namespace kova
{

class objTimer;

// The programs' own button: flat or 3-D looks, a picture with a caption, an
// optional drop-down strip with its own click, hover enter and exit events,
// dividers and grips, and toggle buttons in named groups.
class axButton : public QWidget
{
    Q_OBJECT
public:
    enum StyleKind {
        Flat = 0,
        Raised3D = 1,
        VerticalDivider = 2,
        HorizontalDivider = 3,
        VerticalGrip = 4,
        HorizontalGrip = 5,
        DoubleFrame = 6,
        Toggle = 7
    };
    enum PictureAlignKind { AlignLeft = 0, AlignRight = 1, AlignTop = 2, AlignBottom = 3 };
    enum class Part { None, Main, Strip };

    static constexpr int StripWidth = 10;
    static constexpr int HoverInterval = 50;

    explicit axButton(QWidget *parent = nullptr);
    ~axButton() override;

    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &c)
    {
        m_backColor = c;
        changed();
    }
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor &c)
    {
        m_foreColor = c;
        changed();
    }
    bool Enabled() const { return isEnabled(); }
    void setButtonEnabled(bool enabled)
    {
        setEnabled(enabled);
        changed();
    }
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The access key, in lower case; a null character when there is none.
    QChar AccessKey() const { return m_accessKey; }
    static QChar accessKeyOf(const QString &caption);

    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &p)
    {
        m_picture = p;
        m_pictureIcon = QIcon();
        changed();
    }
    // The picture taken from an icon at `size`, drawn again for the ratio of
    // the screen the button is on (sharp on a high-DPI screen).
    void setPicture(const QIcon &icon, const QSize &size);
    QPixmap DownPicture() const { return m_downPicture; }
    void setDownPicture(const QPixmap &p)
    {
        m_downPicture = p;
        changed();
    }
    QPixmap FlatPicture() const { return m_flatPicture; }
    void setFlatPicture(const QPixmap &p)
    {
        m_flatPicture = p;
        changed();
    }
    QPixmap DisabledPicture() const { return m_disabledPicture; }
    void setDisabledPicture(const QPixmap &p)
    {
        m_disabledPicture = p;
        changed();
    }
    int PictureAlign() const { return m_pictureAlign; }
    void setPictureAlign(int align)
    {
        m_pictureAlign = qBound(0, align, 3);
        changed();
    }
    QColor MaskColor() const { return m_maskColor; }
    void setMaskColor(const QColor &c)
    {
        m_maskColor = c;
        changed();
    }
    int Style() const { return m_style; }
    void setStyle(int style);
    bool DropDown() const { return m_dropDown; }
    void setDropDown(bool on)
    {
        m_dropDown = on;
        changed();
    }
    QColor ColorDarkShadow() const { return m_darkShadow; }
    void setColorDarkShadow(const QColor &c)
    {
        m_darkShadow = c;
        changed();
    }
    QColor ColorLightShadow() const { return m_lightShadow; }
    void setColorLightShadow(const QColor &c)
    {
        m_lightShadow = c;
        changed();
    }
    QColor ColorHighlight() const { return m_highlight; }
    void setColorHighlight(const QColor &c)
    {
        m_highlight = c;
        changed();
    }
    bool ShowFocusRect() const { return m_showFocusRect; }
    void setShowFocusRect(bool on)
    {
        m_showFocusRect = on;
        changed();
    }
    bool ShowFlatGrey() const { return m_showFlatGrey; }
    void setShowFlatGrey(bool on)
    {
        m_showFlatGrey = on;
        changed();
    }
    QString ButtonGroup() const { return m_buttonGroup; }
    void setButtonGroup(const QString &group);
    bool ButtonGroupDefault() const { return m_groupDefault; }
    void setButtonGroupDefault(bool on);
    bool ButtonGroupDefault2() const { return m_groupDefault2; }
    void setButtonGroupDefault2(bool on);
    bool Value() const { return m_value; }
    void setValue(bool value);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString &text) { setToolTip(text); }

    void Refresh() { update(); }
    // A menu shown under the button when its drop-down strip is clicked.
    void setMenu(QMenu *menu) { m_menu = menu; }
    QMenu *menu() const { return m_menu; }
    // Clicks the button from code, as a release inside it would.
    void click();
    // One click of the main part as a user makes it (a screen reader's press):
    // a toggle button changes its value first; then Click, once.
    void press();
    // Opens the drop-down strip as a click on it does.
    void dropDown();
    // Shows the about box (the main program sets what that is).
    void ShowAbout();
    static std::function<void(QWidget *)> &aboutBoxHandler();

    // Run-time state, for the painting and for tests.
    bool isHovered() const { return m_hovered; }
    Part pressedPart() const { return m_pressed; }
    bool mainShownPressed() const { return m_mainDown; }
    bool stripShownPressed() const { return m_stripDown; }
    int mainPartWidth() const { return m_dropDown ? width() - StripWidth : width(); }
    QRect contentRect() const;

    // The picture renderings.
    static QImage transparentImage(const QPixmap &picture, const QColor &mask);
    static QImage greyImage(const QPixmap &picture, const QColor &mask);
    static QImage embossedImage(const QPixmap &picture, const QColor &mask, const QColor &highlight,
                                const QColor &shadow);
    static QColor averageColour(const QColor &a, const QColor &b);

    QSize sizeHint() const override;

Q_SIGNALS:
    void MouseEnter();
    void MouseExit();
    void DropDownClick();
    void Click();
    void DblClick();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void changed() { update(); }
    // Tells screen readers that the pressed or checked look changed.
    void notifyState(bool pressed, bool checked);
    bool raisesClick() const { return m_style < 2 || m_style > 5; }
    void enterHover();
    void checkHover();
    void leaveHover();
    bool pointerOverMe() const;
    void groupValueBecameTrue();
    void groupValueBecameFalse();
    QList<axButton *> groupMembers() const;
    void setValueQuiet(bool value)
    {
        const bool was = m_value;
        m_value = value;
        update();
        if (was != value)
            notifyState(false, true);
    }
    void updateShortcut();
    void drawFrame(QPainter &p, const QRect &r, bool sunken, bool inner);
    void drawFocusMark(QPainter &p, const QRect &r);

    QColor m_backColor, m_foreColor, m_maskColor, m_darkShadow, m_lightShadow, m_highlight;
    QString m_caption;
    QChar m_accessKey;
    QPixmap m_picture, m_downPicture, m_flatPicture, m_disabledPicture;
    QIcon m_pictureIcon;
    QSize m_pictureIconSize;
    qreal m_pictureRatio = 1;
    int m_pictureAlign = AlignTop;
    int m_style = Flat;
    bool m_dropDown = false;
    bool m_showFocusRect = false;
    bool m_showFlatGrey = false;
    QString m_buttonGroup;
    bool m_groupDefault = false;
    bool m_groupDefault2 = false;
    bool m_value = false;

    bool m_hovered = false;
    Part m_pressed = Part::None;
    bool m_mainDown = false;
    bool m_stripDown = false;
    bool m_buttonDown = false;
    bool m_spaceDown = false;
    bool m_doublePress = false;
    bool m_keyboardFocus = true; // the focus did not come by a click: show it
    objTimer *m_hoverTimer = nullptr;
    QShortcut *m_shortcut = nullptr;
    QBrush m_checker;
    QPointer<QMenu> m_menu;
};

} // namespace kova
