#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

class BaseDocuments;
class Carte;
class RefDocument;

// What a new shop is created with.
struct NouvelleBoutique {
    QString nom;
    QString secteurId;
    QString deviseCode;
    QString langue;
    QString paysNom;
    QString paysCode;
    QString proprietaireUid;
    std::optional<QString> region;
    std::optional<QString> ville;
    std::optional<QString> adressePrecise;
};

// The fields of boutiques/{id} at creation: the name trimmed, the owner as sole member and author,
// date_creation the server time; region, ville and adresse_precise trimmed, null when empty.
Carte documentCreationBoutique(const NouvelleBoutique& boutique);

// The shop document boutiques/{boutiqueId}.
RefDocument documentBoutique(const BaseDocuments& documents, const QString& boutiqueId);

// nom_enc of boutiques/{boutiqueId}, read directly; "Boutique" when the document or the field is missing.
QCoro::Task<QString> lireNomBoutique(BaseDocuments* documents, QString boutiqueId);
