#pragma once
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kova
{
struct AppContext;
class INIFunctions;
} // namespace kova

namespace kova::resources
{

class frmReviews;

// The modeless dialog that adds (or replaces) a review in the review file of
// the system chosen in the reviews window.
class ReviewAdd : public QWidget
{
    Q_OBJECT
public:
    ReviewAdd(AppContext &ctx, frmReviews &owner, QWidget *parent = nullptr);
    ~ReviewAdd() override;

    void setSystem(const QString &system);
    QString reviewFile() const { return m_reviewFile; }
    // "&Add Review": writes the keys in order, reloads the games, confirms, closes.
    void AddReview();
    void Cancel();

private:
    AppContext &m_ctx;
    frmReviews &m_owner;
    std::unique_ptr<INIFunctions> m_ini;
    QString m_reviewFile;

    QLabel *m_system;
    QLineEdit *m_gameName;
    std::array<QLineEdit *, 6> m_ratings;
    QLineEdit *m_highs, *m_lows, *m_verdict;
    std::array<QLineEdit *, 5> m_lines;
};

} // namespace kova::resources
