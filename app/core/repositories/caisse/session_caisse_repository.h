#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "app/data/models/caisse/app_configs_caisse.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/caisse/app_session_caisse.h"
#include "platform/state/flux.h"
#include "platform/values/valeur.h"

class BaseDocuments;

// The shop's settings maps, its cash sessions, its billing information and print setting. Keeps no
// state: every stream is a new live listener, every write goes straight to the document database.
// Backend failures reach the caller as the kit's ErreurCloud (the history pages: the REST errors).
// The document database must outlive the repository.
class SessionCaisseRepository final
{
public:
    explicit SessionCaisseRepository(BaseDocuments& documents);

    // Settings maps: one record per snapshot of the shop document (a missing document, map or key
    // giving the defaults); a value of the wrong kind ends the stream with ErreurValeur.
    Flux<AppConfigCaisse> ecouterConfigCaisse(const QString& boutiqueId) const;
    Flux<AppConfigStockSortie> ecouterConfigStockSortie(const QString& boutiqueId) const;
    Flux<AppConfigIdentificationClient> ecouterConfigIdentificationClient(const QString& boutiqueId) const;
    Flux<AppConfigRdvEnLigne> ecouterConfigRdvEnLigne(const QString& boutiqueId) const;

    // One batch: config_caisse written whole (fond_defaut_enc null unless the mode is "session_fond")
    // with the stamps, and the journal entry when the before-values print differently.
    QCoro::Task<> definirModeCaisse(
        QString boutiqueId, QString auteurUid, QString auteurNom, AppConfigCaisse config, Carte donneesAvant);
    QCoro::Task<> definirStrategieStockSortie(QString auteurUid, QString boutiqueId, QString strategie);
    QCoro::Task<> definirConfigIdentificationClient(
        QString auteurUid, QString boutiqueId, bool telephoneActive, bool qrActif, bool carteActive);
    QCoro::Task<> definirConfigRdvEnLigne(QString auteurNom,
                                          QString auteurUid,
                                          QString boutiqueId,
                                          AppConfigRdvEnLigne config,
                                          Carte donneesAvant);

    // Cash sessions.
    Flux<std::optional<AppSessionCaisse>> ecouterSessionOuverte(const QString& boutiqueId,
                                                                const QString& employeId) const;
    Flux<std::optional<AppSessionCaisse>> ecouterSessionParId(const QString& boutiqueId,
                                                              const QString& sessionId) const;
    // Fails with "Une session est déjà ouverte pour cet employé." when the employee has one.
    QCoro::Task<> ouvrirSession(QString auteurUid,
                                QString boutiqueId,
                                QString employeId,
                                std::optional<Nombre> fondOuverture);
    // None without an opening float (nothing is read).
    QCoro::Task<std::optional<Nombre>> calculerMontantAttendu(QString boutiqueId, AppSessionCaisse session);
    // Fails with SessionDejaClotureeException (also when another device closed it meanwhile) or
    // CommentaireEcartRequisException, writing nothing.
    QCoro::Task<> cloturerSession(QString auteurUid,
                                  QString boutiqueId,
                                  QString commentaire,
                                  std::optional<Nombre> montantCompte,
                                  AppSessionCaisse session);
    // Most recent first.
    Flux<QList<AppMouvementFinancierSession>> ecouterMouvementsFinanciers(const QString& boutiqueId,
                                                                          const QString& sessionId) const;
    // Closed sessions from debut to the end of the day fin, latest closing first.
    static QCoro::Task<PageRest<AppSessionCaisse>>
    lirePageSessionsClotureesRest(QString boutiqueId,
                                  std::optional<Valeur> curseur,
                                  QDateTime debut,
                                  std::optional<QString> employeId,
                                  QDateTime fin,
                                  int taillePage);
    // A list the caller owns and closes; not entered in the registry of open lists.
    static std::shared_ptr<ListeRestPaginee<AppSessionCaisse>>
    listeSessionsClotureesRest(const QString& boutiqueId,
                               const QDateTime& debut,
                               const std::optional<QString>& employeId,
                               const QDateTime& fin);

    // Billing information and print setting.
    Flux<AppInfosFacturation> ecouterInfosFacturation(const QString& boutiqueId) const;
    Flux<AppConfigImpression> ecouterConfigImpression(const QString& boutiqueId) const;
    // The map written whole, with the keys of `stockee` (the map as last read) that the record does not
    // know.
    QCoro::Task<> definirInfosFacturation(QString auteurUid,
                                          QString boutiqueId,
                                          AppInfosFacturation infos,
                                          Carte stockee = {});
    QCoro::Task<> definirConfigImpression(QString auteurUid,
                                          QString boutiqueId,
                                          QString documentParDefaut,
                                          QString typeImprimante);

private:
    template <typename T, typename F> Flux<T> ecouterReglage(const QString& boutiqueId, F lire) const;
    // Update of the shop document with one whole map and the stamps.
    QCoro::Task<> ecrireReglage(QString auteurUid, QString boutiqueId, QString cle, Carte valeur);
    // The same in one batch with the journal entry when the before-values print differently.
    QCoro::Task<> ecrireReglageJournalise(QString boutiqueId,
                                          QString auteurUid,
                                          QString auteurNom,
                                          QString cle,
                                          Carte nouvelle,
                                          Carte donneesAvant,
                                          QString typeAction,
                                          QString description);

    BaseDocuments& m_documents;
};
