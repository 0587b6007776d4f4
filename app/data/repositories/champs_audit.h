#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;
class Carte;
class RefDocument;

// Adds who wrote: appareil_id (the device identifier, "appareil-inconnu" when there is none) and
// auteur_id.
void ajouterAuteur(Carte& champs, const QString& auteurId);
// Adds the audit fields of a write by the application: the author's fields and modif_timestamp
// (server time).
void ajouterChampsAudit(Carte& champs, const QString& auteurId);
// Sets the document's statut, with the audit fields, by an update on the backend.
QCoro::Task<> ecrireStatut(BaseDocuments& documents, RefDocument document, QString statut, QString auteurId);
// The same for the document id of the collection at chemin.
QCoro::Task<> ecrireStatutDans(
    BaseDocuments& documents, const QString& chemin, const QString& id, QString statut, QString auteurId);
