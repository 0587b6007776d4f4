/*
 * Streams the collaborators of a shop and writes changes to their records. Every write passes
 * through avecAudit, which stamps the author and the time on the changed fields. Changes that may
 * need a trace in the activity journal are gathered in a batch, so the record and its journal
 * entry are committed together or not at all. The role label and the self-management flag have no
 * journal entry and are written directly.
 */
#include "app/data/repositories/boutique/employe_repository.h"

#include "app/data/repositories/boutique/journal_activite.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/json_texte.h"

namespace
{

QString cheminEmployes(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/employes").arg(boutiqueId);
}

// None becomes null, which clears the field in an update; a text is kept exactly as given, even
// when empty or padded with spaces.
Valeur texteOuNul(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur();
}

// The fields of one update, then who made it and when.
Carte avecAudit(Carte champs, const QString& auteurUid)
{
    // The map is a copy owned by this function, so both stamps can be inserted before it is handed
    // on to the write.
    champs.inserer(QStringLiteral("auteur_id"), Valeur(auteurUid));
    champs.inserer(QStringLiteral("modif_timestamp"), Valeur(Sentinelle::heureServeur()));
    return champs;
}

} // namespace

EmployeRepository::EmployeRepository(BaseDocuments& base)
    : m_base(base)
{
}

Flux<QList<AppEmploye>> EmployeRepository::ecouterEmployesDeBoutique(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppEmploye>(m_base, cheminEmployes(boutiqueId),
                                                &AppEmploye::depuisFirestore);
}

Flux<std::optional<AppEmploye>> EmployeRepository::ecouterEmploye(const QString& boutiqueId,
                                                                  const QString& uid) const
{
    // The collaborator's uid is the document id, so the record is reached directly without a
    // query.
    const RefDocument document = m_base.collection(cheminEmployes(boutiqueId)).document(uid);
    return convertirChaqueValeur(m_base.ecouter(document),
                                 [](const InstantaneDocument& d) -> std::optional<AppEmploye> {
                                     // Absence has to be tested before the conversion, so that a
                                     // deleted or not yet created record gives none instead of
                                     // being parsed as an employee.
                                     if (!d.existe())
                                         return std::nullopt;
                                     return AppEmploye::depuisFirestore(d.id(), d.donnees());
                                 });
}

// The request is taken by value because the coroutine may still use it after the caller's own copy
// is gone.
QCoro::Task<> EmployeRepository::mettreAJourInfos(MiseAJourInfosEmploye infos) const
{
    const RefDocument employe = m_base.collection(cheminEmployes(infos.boutiqueId)).document(infos.employeId);
    // Nothing is sent while the batch is being filled; both possible writes leave with valider at
    // the end.
    LotEcritures lot = m_base.lot();
    lot.mettreAJour(employe, avecAudit(Carte{{QStringLiteral("nom"), Valeur(infos.nom)},
                                             {QStringLiteral("telephone"), Valeur(infos.telephone)},
                                             {QStringLiteral("statut"), Valeur(infos.nouveauStatut)},
                                             {QStringLiteral("matricule"), texteOuNul(infos.matricule)},
                                             {QStringLiteral("adresse"), texteOuNul(infos.adresse)}},
                                       infos.auteurUid));
    // Only leaving "actif" is journaled: "actif" to "suspendu" adds an entry, while "suspendu" to
    // "actif", "actif" to "actif" or a change between two other statuses adds none. The old status
    // is the one the caller supplies, as the stored record is not read here.
    if (infos.ancienStatut == QLatin1String("actif") && infos.nouveauStatut != QLatin1String("actif")) {
        enregistrerActiviteJournal(m_base, lot, infos.boutiqueId, QStringLiteral("desactivation_employe"),
                                   QStringLiteral("A désactivé le collaborateur ") + infos.nom,
                                   infos.auteurUid, infos.auteurNom,
                                   Carte{{QStringLiteral("statut"), Valeur(infos.nouveauStatut)}},
                                   Carte{{QStringLiteral("statut"), Valeur(infos.ancienStatut)}});
    }
    co_await lot.valider();
}

QCoro::Task<> EmployeRepository::mettreAJourPermissions(MiseAJourPermissionsEmploye miseAJour) const
{
    const RefDocument employe =
        m_base.collection(cheminEmployes(miseAJour.boutiqueId)).document(miseAJour.employeId);
    // Both maps are wrapped once, so the values compared below are the same ones that go into the
    // record and the journal.
    const Valeur nouvelles(miseAJour.nouvellesPermissions);
    const Valeur anciennes(miseAJour.anciennesPermissions);
    LotEcritures lot = m_base.lot();
    lot.mettreAJour(employe,
                    avecAudit(Carte{{QStringLiteral("permissions"), nouvelles}}, miseAJour.auteurUid));
    // The comparison decides only on the journal entry. The update is already in the batch, so
    // saving identical permissions still refreshes the author and the modification time.
    if (versJsonTexte(nouvelles) != versJsonTexte(anciennes)) {
        enregistrerActiviteJournal(
            m_base, lot, miseAJour.boutiqueId, QStringLiteral("modification_permissions_employe"),
            QStringLiteral("A modifié les permissions de ") + miseAJour.nomEmploye, miseAJour.auteurUid,
            miseAJour.auteurNom, Carte{{QStringLiteral("permissions"), nouvelles}},
            Carte{{QStringLiteral("permissions"), anciennes}});
    }
    co_await lot.valider();
}

QCoro::Task<> EmployeRepository::mettreAJourRoleLabel(QString auteurUid,
                                                      QString boutiqueId,
                                                      QString employeId,
                                                      std::optional<QString> roleLabel) const
{
    const RefDocument employe = m_base.collection(cheminEmployes(boutiqueId)).document(employeId);
    // A role label of none is written as null, which clears the label instead of leaving the
    // former one in place.
    Carte champs = avecAudit(Carte{{QStringLiteral("role_label"), texteOuNul(roleLabel)}}, auteurUid);
    co_await m_base.mettreAJour(employe, std::move(champs));
}

QCoro::Task<> EmployeRepository::definirAutoGestion(QString auteurUid,
                                                    bool autorise,
                                                    QString boutiqueId,
                                                    QString employeId) const
{
    const RefDocument employe = m_base.collection(cheminEmployes(boutiqueId)).document(employeId);
    // Only the flag and the two audit fields are sent, so the other fields of the record keep
    // their values.
    Carte champs = avecAudit(Carte{{QStringLiteral("autorise_auto_gestion"), Valeur(autorise)}}, auteurUid);
    co_await m_base.mettreAJour(employe, std::move(champs));
}

// The repository stores a plain reference to the watched database and takes no share in its
// ownership.
const Provider<std::shared_ptr<EmployeRepository>> employeRepositoryProvider =
    provider(QStringLiteral("employeRepositoryProvider"),
             [](Ref& ref) { return std::make_shared<EmployeRepository>(*ref.watch(firestoreProvider)); });
