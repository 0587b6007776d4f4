#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/data/models/ventes/app_devis.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class BaseDocuments;
class Horloge;

// The shop's quotes of boutiques/{boutiqueId}/devis. Creation goes over REST (a number from the backend,
// then the document); every other write is a plain update through the client kit. Nothing is queued.
class DevisRepository final
{
public:
    // The document database and the device clock must outlive the repository.
    DevisRepository(BaseDocuments& documents, const Horloge& horloge);

    // Totals first (CalculTvaException before any call), then genererNumeroDevis, then the document
    // dated by the device clock. Gives the id the backend assigned.
    QCoro::Task<QString> creerDevis(QString auteurUid,
                                    QString boutiqueId,
                                    QString clientId,
                                    QList<AppLigneDevis> lignes,
                                    Nombre remiseGlobale,
                                    bool avecTva,
                                    QString modePrix,
                                    int decimales,
                                    std::optional<QDateTime> dateExpiration,
                                    std::optional<QString> notes);
    // The client, lines, totals, validity (none removes it) and notes, with the audit fields; number,
    // status, creation date, PDF, conversion and signature stay.
    QCoro::Task<> modifierDevis(QString auteurUid,
                                QString boutiqueId,
                                QString devisId,
                                QString clientId,
                                QList<AppLigneDevis> lignes,
                                Nombre remiseGlobale,
                                bool avecTva,
                                QString modePrix,
                                int decimales,
                                std::optional<QDateTime> dateExpiration,
                                std::optional<QString> notes);
    QCoro::Task<> changerStatut(QString auteurUid, QString boutiqueId, QString devisId, QString statut);
    // converti_en {type, id} with the audit fields, by an update of the quote.
    QCoro::Task<>
    marquerConverti(QString auteurUid, QString boutiqueId, QString devisId, QString nouveauId, QString type);
    // pdf_url alone: no author, device or time.
    QCoro::Task<> enregistrerPdfUrl(QString boutiqueId, QString devisId, QString url);

    // Every quote of the shop, unordered; an unreadable document fails the stream.
    Flux<QList<AppDevis>> ecouterDevis(const QString& boutiqueId) const;
    // The quote, none while it does not exist.
    Flux<std::optional<AppDevis>> ecouterDevisUnique(const QString& boutiqueId, const QString& devisId) const;

private:
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
