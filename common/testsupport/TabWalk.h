#pragma once
// Walks a window's Tab order as a keyboard user does, for the GUI tests.
#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace kova::test
{

inline QString describeWidget(QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Tab from the focused control round the window: each control once, each
// shown, and back to the first. A text box that keeps Tab is left with
// Ctrl+Tab. Returns what went wrong; `reached` gets the round.
inline QStringList walkTabOrder(QWidget *window, QList<QWidget *> *reached = nullptr)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || !window->isAncestorOf(start))
        return {QStringLiteral("the window has no focus to start from: ") + describeWidget(start)};
    QStringList problems;
    QList<QWidget *> order{start};
    for (int i = 0; i < 80; ++i) {
        QWidget *at = QApplication::focusWidget();
        auto *text = qobject_cast<QTextEdit *>(at);
        auto *plain = qobject_cast<QPlainTextEdit *>(at);
        const bool keepsTab = (text && !text->isReadOnly() && !text->tabChangesFocus()) ||
                              (plain && !plain->isReadOnly() && !plain->tabChangesFocus());
        QTest::keyClick(at, Qt::Key_Tab, keepsTab ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::processEvents();
        // A web page takes Tab through its own links first, in its own
        // process: the focus leaves it when the page is done with it.
        QWidget *page = at;
        while (page && !page->inherits("QWebEngineView"))
            page = page->parentWidget();
        for (int tries = 0; page && tries < 10 && QApplication::focusWidget() == at; ++tries)
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() != at; }, 3000))
                QTest::keyClick(at, Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        if (!f)
            return problems << QStringLiteral("Tab left the focus nowhere");
        if (f != window && !window->isAncestorOf(f))
            return problems << QStringLiteral("Tab left the window from ") + describeWidget(at) +
                                   QStringLiteral(" for ") + describeWidget(f);
        if (!f->isVisible())
            problems << describeWidget(f) + QStringLiteral(" has the focus but is hidden");
        if (f == start)
            break;
        if (order.contains(f))
            return problems << describeWidget(f) + QStringLiteral(" reached twice");
        order << f;
    }
    if (reached)
        *reached = order;
    if (QApplication::focusWidget() != start)
        problems << QStringLiteral("Tab never came back");
    // Every control a keyboard user can reach is on the round.
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (!c->isVisible() || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus))
            continue;
        // Of a group of radio buttons Tab takes the checked one; the arrows the others.
        if (auto *radio = qobject_cast<QRadioButton *>(c);
            radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        bool found = false;
        for (QWidget *o : order)
            found = found || o == c || o->isAncestorOf(c) || c->isAncestorOf(o) || c->focusProxy() == o;
        if (!found)
            problems << describeWidget(c) + QStringLiteral(" is never reached");
    }
    return problems;
}

// The names of the round's controls, for messages.
inline QString roundText(const QList<QWidget *> &order)
{
    QStringList names;
    for (QWidget *w : order)
        names << describeWidget(w);
    return names.join(QStringLiteral(", "));
}

} // namespace kova::test
