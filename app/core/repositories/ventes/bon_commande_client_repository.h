#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/ventes/app_bon_commande_client.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class BaseDocuments;
class Horloge;

// The shop's client orders of boutiques/{boutiqueId}/bons_commande_clients, the only code that creates
// them and changes their status. Creation numbers the order through the REST numbered creation; every
// other write is a plain update through the client kit. Nothing is queued.
class BonCommandeClientRepository final
{
public:
    // The document database and the device clock must outlive the repository.
    BonCommandeClientRepository(BaseDocuments& documents, const Horloge& horloge);

    // A draft numbered "BCC-<year>-<sequence>" under bcId (made once by the caller, so that a second save
    // after an uncertain failure finds the stored order). Gives bcId; fails with ErreurFonctionServeur,
    // or CalculTvaException before any call.
    QCoro::Task<QString> creerBonCommandeClient(QString auteurUid,
                                                bool avecTva,
                                                QString boutiqueId,
                                                QString clientId,
                                                int decimales,
                                                std::optional<QString> devisIdOrigine,
                                                QString bcId,
                                                QList<AppLigneBonCommandeClient> lignes,
                                                QString modePrix,
                                                std::optional<QString> notes,
                                                Nombre remiseGlobale);
    // The client, lines, totals and notes, with the audit fields; status, number, creation date, origin
    // quote, PDF, signature and sale id stay.
    QCoro::Task<> modifierBonCommandeClient(QString auteurUid,
                                            bool avecTva,
                                            QString bcId,
                                            QString boutiqueId,
                                            QString clientId,
                                            int decimales,
                                            QList<AppLigneBonCommandeClient> lignes,
                                            QString modePrix,
                                            std::optional<QString> notes,
                                            Nombre remiseGlobale);
    QCoro::Task<> confirmer(QString auteurUid, QString bcId, QString boutiqueId);
    QCoro::Task<> annuler(QString auteurUid, QString bcId, QString boutiqueId);
    // statut "converti" and converti_en_vente_id with the audit fields, by an update of the order.
    QCoro::Task<>
    marquerConvertiEnVente(QString auteurUid, QString bonCommandeId, QString boutiqueId, QString venteId);
    // pdf_url alone: no author, device or time.
    QCoro::Task<> enregistrerPdfUrl(QString bcId, QString boutiqueId, QString url);

    // Every order of the shop, unordered; an unreadable document fails the stream.
    Flux<QList<AppBonCommandeClient>> ecouterBonsCommandeClients(const QString& boutiqueId) const;
    // The order, none while it does not exist.
    Flux<std::optional<AppBonCommandeClient>> ecouterBonCommandeClientUnique(const QString& boutiqueId,
                                                                             const QString& bcId) const;

private:
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
