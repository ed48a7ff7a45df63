/*
 * Constructs KovaError and builds the standard error text, number, description and source joined
 * by blanks plus the context, shown with OK and a critical icon.
 */
#include "common/KovaError.h"
#include "common/Prompter.h"

namespace kova
{

// The description also goes to std::runtime_error as UTF-8, so what() returns it.
KovaError::KovaError(long number, const QString &description, const QString &source)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description),
      m_source(source)
{
}

QString kovaContext(const QString &procedure)
{
    return QStringLiteral(" KOVA::") + procedure;
}

QString standardErrorText(const KovaError &error, const QString &context)
{
    return QString::number(error.number()) + QLatin1Char(' ') + error.description() + QLatin1Char(' ') +
           error.source() + context;
}

void showStandardError(Prompter &prompter, const KovaError &error, const QString &context,
                       const QString &caption)
{
    prompter.message(standardErrorText(error, context), caption, Buttons::Ok, Icon::Critical);
}

} // namespace kova
