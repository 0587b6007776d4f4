#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/values/erreur.h"

class Horodatage;

// A refusal of a plan assignment by the backend; its text form is the message to show.
class AssignationForfaitException : public Erreur
{
public:
    using Erreur::Erreur;
    QString texte() const { return message(); }
};

// The administrators' assignment of a plan to a shop, through the REST caller of server functions.
namespace AssignationForfait
{

// The message shown for a refusal: the backend's own for the codes that carry one, else a fixed text.
QString _messageRefusAssignation(const QString& code, const std::optional<QString>& message);
// UTC ISO 8601 with milliseconds and "Z", the microseconds appended when not zero.
QString texteDate(const Horodatage& instant);
// Fails with AssignationForfaitException for a refusal, with the failure itself otherwise.
QCoro::Task<>
assignerForfait(QString boutiqueId, Horodatage debut, std::optional<Horodatage> fin, QString forfaitId);

} // namespace AssignationForfait
