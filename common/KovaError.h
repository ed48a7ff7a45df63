#pragma once
#include <QString>
#include <stdexcept>

namespace kova
{

// A failure with the number, description and source that the standard error
// message shows. Record objects and the engine throw it; windows catch it at
// their event handlers.
class KovaError : public std::runtime_error
{
public:
    KovaError(long number, const QString &description, const QString &source = QString());

    long number() const { return m_number; }
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }
    void setSource(const QString &source) { m_source = source; }

private:
    long m_number;
    QString m_description;
    QString m_source;
};

// Error numbers shared by several libraries.
namespace Err
{
constexpr long ObjectErrorBase = -2147221504; // vbObjectError
constexpr long InvalidProcedureCall = 5;
constexpr long SubscriptOutOfRange = 9;
constexpr long FileNotFound = 53;
constexpr long KeyAlreadyAssociated = 457;
constexpr long DialogCancelled = 32755;
constexpr long NoSuchTable = 3078;
} // namespace Err

class Prompter;

// " KOVA::" + procedure: the usual context text of the standard error message.
QString kovaContext(const QString &procedure);

// number + " " + description + " " + source + context (the context carries its
// own leading blank, or none where a caller wants it so).
QString standardErrorText(const KovaError &error, const QString &context);

// Shows the standard error message: OK button, critical icon, caption.
void showStandardError(Prompter &prompter, const KovaError &error, const QString &context,
                       const QString &caption = QStringLiteral("KOVA"));

} // namespace kova
