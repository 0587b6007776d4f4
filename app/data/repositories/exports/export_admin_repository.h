#pragma once

#include <optional>
#include <vector>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include "app/domain/entities/app_resultat_export.h"
#include "platform/values/horodatage.h"

class BaseDocuments;
class FonctionsCloud;
class InstantaneDocument;
class RequeteCloud;

// The platform's exports for its operators: every dataset reads afresh, one read after another, and writes
// nothing. The database and the functions client must outlive it.
class ExportAdminRepository final
{
public:
    ExportAdminRepository(BaseDocuments& documents, FonctionsCloud& fonctions);

    // DD/MM/YYYY HH:mm in local time, from the instant taken to the microsecond; none gives "".
    static QString _formaterDate(const std::optional<Horodatage>& instant);
    // The last microsecond before the local midnight that follows the end's day.
    static Horodatage _borneSuperieure(const QDateTime& fin);
    // montant, else total_enc, else montant_enc; a key present with null stops the search at 0.
    static Valeur _resoudreMontantCreditTalvo(const Carte& mouvement);

    QCoro::Task<AppResultatExport> exporterBoutiques();
    QCoro::Task<AppResultatExport> exporterReseau();
    QCoro::Task<AppResultatExport> exporterCommissions(QDateTime debut, QDateTime fin);
    QCoro::Task<AppResultatExport> exporterFraisCollectes(QDateTime debut, QDateTime fin);
    QCoro::Task<AppResultatExport> exporterRetraits(QDateTime debut, QDateTime fin);
    QCoro::Task<AppResultatExport> exporterMouvementsCreditTalvo(QDateTime debut, QDateTime fin);

private:
    // The document holding a movement's subcollection: a network actor (reseau/…) or a shop.
    struct Proprietaire {
        bool acteur = false;
        QString nom;  // nom of the actor, nom_enc of the shop; empty when missing
        QString type; // the actor's type, empty when absent
    };

    QCoro::Task<std::vector<InstantaneDocument>> _lireTout(QString collection);
    QCoro::Task<std::vector<InstantaneDocument>>
    _lirePeriode(RequeteCloud requete, QDateTime debut, QDateTime fin);
    QCoro::Task<Proprietaire> _proprietaire(QString cheminMouvement);
    // An actor's nom, else a shop's nom_enc, else the id.
    QCoro::Task<QString> _nomActeurOuBoutique(QString id);
    // The text field of a document, `siAbsent` when the document or the field is missing.
    QCoro::Task<QString> _champDocument(QString chemin, QString champ, QString siAbsent);
    // The owners' names by uid; empty when the server function fails.
    QCoro::Task<QHash<QString, QString>> _nomsProprietaires(QStringList uids);

    BaseDocuments& m_documents;
    FonctionsCloud& m_fonctions;
};
