#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;
class QDate;

// Writes the activity markers of a shop used on that local day (derniere_connexion, and the day in
// jours_actifs_recents when it is not listed yet). Every failure, a missing document included, is
// ignored: the task never throws.
QCoro::Task<> enregistrerActiviteBoutique(BaseDocuments& base, QString boutiqueId, QDate aujourdhui);
