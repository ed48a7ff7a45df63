#pragma once
#include "resources/ReviewFile.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kova
{
struct AppContext;
class INIFunctions;
} // namespace kova

namespace kova::resources
{

class ReviewAdd;

// The game reviews window: systems from the catalogue, the games of the
// chosen system's review file, and the chosen game's review.
class frmReviews : public QWidget
{
    Q_OBJECT
public:
    explicit frmReviews(AppContext &ctx, QWidget *parent = nullptr);
    ~frmReviews() override;

    // Fills the system list from the catalogue and selects the first system.
    void OpenINI2(const QString &sCatalogue);
    // Reloads the games of the chosen system.
    void ClickThis();
    // Remembers the review file and collects its section names.
    void OpenINI(const QString &sFile);
    // Copies the names, sorted without regard to case, into the list.
    // Shows the review of a game of the window's review file.
    void ShowGame(const QString &sGame);
    void AddReviewClick();

    QString selectedSystem() const;
    QString reviewFile() const { return m_reviewFile; }
    QString catalogue() const { return m_catalogue; }
    ReviewAdd *addDialog() const { return m_addDialog; }

    // The window has one fixed size; a sub-window sized to fit gets exactly it.
    QSize sizeHint() const override { return minimumSize(); }

    void GotFocus();
    void LostFocus();

Q_SIGNALS:
    void FixMenu(const QString &mode);

private:
    AppContext &m_ctx;
    std::unique_ptr<INIFunctions> m_ini;
    QString m_catalogue;
    QString m_reviewFile;
    QStringList m_sections;
    QPointer<ReviewAdd> m_addDialog;

    QComboBox *m_systems;
    QListWidget *m_games;
    QPushButton *m_add;
    QLabel *m_company, *m_overall, *m_graphics, *m_sound, *m_gameplay, *m_control;
    QPlainTextEdit *m_highs, *m_lows, *m_verdict, *m_review;
};

} // namespace kova::resources
