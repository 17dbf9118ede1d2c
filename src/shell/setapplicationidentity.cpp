/*
 * Sets names held process-wide by QCoreApplication; the version macro must be a string literal.
 */
#include "setapplicationidentity.h"

#include <QCoreApplication>

void set_application_identity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("pintamo"));
    QCoreApplication::setApplicationName(QStringLiteral("pintamo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PINTAMO_VERSION));
}
