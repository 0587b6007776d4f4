#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;

// The shop's name for its documents: nom_enc of boutiques/{boutiqueId}, read once, "Boutique" when the
// document or the field is missing. The base must outlive the read.
QCoro::Task<QString> lireNomBoutique(BaseDocuments* documents, QString boutiqueId);
