// Lifecycle, load, save and colour handling of the billing information screen; its page is built in
// infos_facturation_page.cpp.
#include "app/presentation/screens/caisse/infos_facturation_screen.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/money/config_tva_repository.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/pays/pays_depart.h"
#include "app/domain/pays/selection_pays.h"
#include "app/domain/roles/permissions.h"
#include "app/domain/valeurs/couleur_documents_utils.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/state/expiration_minuteur.h"
#include "platform/state/tache_detachee.h"

namespace
{

const QString couleurDefaut = QStringLiteral("#1E3A8A");

// The trimmed text, none when blank.
std::optional<QString> _videSiVide(const QString& texte)
{
    const QString t = texte.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

std::optional<QString> texteChamp(const Carte& document, const QString& cle)
{
    const Valeur* v = document.trouver(cle);
    return v && v->estTexte() ? std::optional<QString>(v->versTexte()) : std::nullopt;
}

Valeur texteOuNul(const QString& texte)
{
    const std::optional<QString> t = _videSiVide(texte);
    return t ? Valeur(*t) : Valeur();
}

// The referential countries' first state, the starting list after five seconds or on error.
QCoro::Task<QList<AppPays>> paysSousDelai(Conteneur& conteneur)
{
    auto pays = std::make_shared<QList<AppPays>>(paysDepartEnAppPays());
    // Either ends the wait, on the next turn of the event loop.
    QTimer fin;
    fin.setSingleShot(true);
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &fin, [&fin] { fin.start(0); });
    limite.start(5000);
    const Abonnement abonnement = conteneur.ecouter(
        paysReferentielProvider,
        [pays, &fin](const EtatAsync<QList<AppPays>>& etat) {
            if (etat.enChargement() || fin.isActive())
                return;
            if (!etat.aErreur() && etat.aDonnee())
                *pays = *etat.valeur();
            fin.start(0);
        },
        true);
    co_await prochaineExpiration(fin);
    co_return *pays;
}

} // namespace

InfosFacturationScreen::InfosFacturationScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("infosFacturationScreen"));
    AppTheme::fondEcran(*this);
    m_zoneCorps = new QVBoxLayout(this);
    m_zoneCorps->setContentsMargins(0, 0, 0, 0);
    m_zoneCorps->setSpacing(0);
    QPointer<InfosFacturationScreen> moi(this);
    m_abonnementDevises = conteneur.lire(deviseRepositoryProvider)
                              ->ecouterDevises()
                              .ecouter([moi](const QList<AppDevise>& devises) {
                                  if (!moi)
                                      return;
                                  QList<AppDevise> actives;
                                  for (const AppDevise& d : devises)
                                      if (d.actif)
                                          actives.append(d);
                                  moi->m_devisesActives = actives;
                                  moi->remplirDevises();
                              });
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

InfosFacturationScreen::~InfosFacturationScreen() = default;

void InfosFacturationScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (boutique && m_chargement && !m_chargeEnCours && !m_erreurChargement)
        lancerDetache(_charger(), this);
    if (m_erreurChargement) {
        remplacerCorps(pageErreurChargement(), QStringLiteral("erreur"));
        return;
    }
    const bool droitsEnChargement = !permissions.aDonnee() || !etatProfil.aDonnee();
    // The rights read again: the page shown stays until they are known.
    if (droitsEnChargement && !m_chargement && m_genreCorps == QStringLiteral("page"))
        return;
    if (!boutique || m_chargement || droitsEnChargement) {
        if (m_genreCorps != QStringLiteral("chargement"))
            remplacerCorps(pageChargement(this), QStringLiteral("chargement"));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    if (!aLaPermission(QStringLiteral("modifier_parametres_boutique"),
                       QStringLiteral("administration_boutique"), *permissions.valeur(), type)) {
        if (m_genreCorps != QStringLiteral("restreint"))
            remplacerCorps(pageRestreinte(), QStringLiteral("restreint"));
        return;
    }
    if (m_genreCorps != QStringLiteral("page")) {
        // The controls of the page being left are forgotten before the new page lists its own.
        m_controles.clear();
        remplacerCorps(page(), QStringLiteral("page"));
    }
}

void InfosFacturationScreen::remplacerCorps(QWidget* corps, const QString& genre)
{
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
    m_genreCorps = genre;
}

QCoro::Task<> InfosFacturationScreen::_charger()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    m_chargeEnCours = true;
    QPointer<InfosFacturationScreen> moi(this);
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = conteneur().lire(deviseRepositoryProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    std::exception_ptr echec;
    AppInfosFacturation infos;
    AppConfigImpression impression;
    AppDevise devise;
    Carte document;
    QList<AppPays> referentiel;
    try {
        const Flux<AppInfosFacturation> fluxInfos = repo->ecouterInfosFacturation(*boutique);
        infos = co_await fluxInfos.premier();
        const Flux<AppConfigImpression> fluxImpression = repo->ecouterConfigImpression(*boutique);
        impression = co_await fluxImpression.premier();
        devise = co_await devises->resoudreDeviseBoutique(*boutique);
        const RefDocument ref = documentBoutique(*documents, *boutique);
        const InstantaneDocument instantane = co_await documents->lire(ref);
        document = instantane.donnees();
        referentiel = co_await paysSousDelai(conteneur());
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    m_chargeEnCours = false;
    if (echec) {
        m_erreurChargement = QStringLiteral("Erreur : ") + descriptionEchec(echec);
        m_partie->reconstruire();
        co_return;
    }
    Etat e;
    e.devise = devise.code;
    e.nomDevise = devise.nom;
    e.siret = infos.siretNui.value_or(QString());
    e.registre = infos.registreCommerce.value_or(QString());
    e.email = infos.emailContact.value_or(QString());
    e.telephone = infos.telephoneContact.value_or(QString());
    e.slogan = infos.slogan.value_or(QString());
    e.conditions = infos.conditionsVente.value_or(QString());
    if (!infos.cachetUrl)
        infos.afficherCachet = false;
    if (couleurDocumentsEstValide(infos.couleurDocuments) && infos.couleurDocuments != couleurDefaut)
        e.couleurPerso = infos.couleurDocuments;
    e.typeImprimante = impression.typeImprimante;
    e.documentParDefaut = impression.documentParDefaut;
    const Valeur* tva = document.trouver(QStringLiteral("config_tva"));
    e.tvaChargee = AppConfigTva::depuisFirestore(tva && tva->estCarte() ? &tva->carte() : nullptr);
    e.tvaActive = e.tvaChargee.tvaActive;
    e.modePrix = e.tvaChargee.modePrix;
    e.taux = e.tvaChargee.tauxDefaut == Nombre(0) ? QString() : e.tvaChargee.tauxDefaut.texte();
    const PaysEnregistre stocke =
        resoudrePaysEnregistre(texteChamp(document, QStringLiteral("pays_code")),
                               texteChamp(document, QStringLiteral("pays")), referentiel);
    e.paysStocke = stocke.pays;
    e.paysCode = stocke.pays ? std::optional<QString>(stocke.pays->code) : std::nullopt;
    e.paysNonReconnu = stocke.texteLibre;
    e.secteurId = texteChamp(document, QStringLiteral("secteur_id"));
    e.region = texteChamp(document, QStringLiteral("region")).value_or(QString());
    e.ville = texteChamp(document, QStringLiteral("ville")).value_or(QString());
    e.adressePrecise = texteChamp(document, QStringLiteral("adresse_precise")).value_or(QString());
    const auto absent = [&](const QString& cle) {
        const Valeur* v = document.trouver(cle);
        return !v || v->estNul();
    };
    if (absent(QStringLiteral("pays")) && absent(QStringLiteral("ville")) &&
        absent(QStringLiteral("adresse_precise")))
        e.ancienneAdresse = infos.adresse;
    const Valeur* stockees = document.trouver(QStringLiteral("infos_facturation"));
    if (stockees && stockees->estCarte())
        e.infosStockees = stockees->carte();
    e.infos = std::move(infos);
    m_etat = std::move(e);
    m_chargement = false;
    m_partie->reconstruire();
}

QCoro::Task<> InfosFacturationScreen::_enregistrer()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur || m_enregistrement)
        co_return;
    if (m_erreurCouleur) {
        m_succes.reset();
        m_erreur = QStringLiteral("Le code couleur des documents est invalide (format #RRGGBB).");
        actualiserEnregistrement();
        co_return;
    }
    Nombre taux = m_etat.tvaChargee.tauxDefaut;
    if (m_etat.tvaActive) {
        const QString texte = m_etat.taux.trimmed();
        const std::optional<Nombre> lu =
            texte.isEmpty() ? std::optional<Nombre>(Nombre(0)) : lireNombreSaisi(texte);
        if (!lu || !tauxTvaValide(*lu)) {
            m_succes.reset();
            m_erreur = QStringLiteral("Le taux de TVA par défaut doit être un nombre entre 0 et 100.");
            actualiserEnregistrement();
            co_return;
        }
        taux = *lu;
    }
    m_enregistrement = true;
    m_erreur.reset();
    m_succes.reset();
    actualiserEnregistrement();

    AppInfosFacturation infos = m_etat.infos;
    infos.siretNui = _videSiVide(m_etat.siret);
    infos.registreCommerce = _videSiVide(m_etat.registre);
    infos.emailContact = _videSiVide(m_etat.email);
    infos.telephoneContact = _videSiVide(m_etat.telephone);
    infos.slogan = _videSiVide(m_etat.slogan);
    infos.conditionsVente = _videSiVide(m_etat.conditions);
    infos.adresse = m_etat.ancienneAdresse;
    infos.couleurDocuments = m_etat.couleurPerso;
    if (!infos.cachetUrl)
        infos.afficherCachet = false;

    Carte identite;
    if (m_etat.secteurId)
        identite.inserer(QStringLiteral("secteur_id"), *m_etat.secteurId);
    if (const std::optional<AppPays> pays = _paysChoisi()) {
        identite.inserer(QStringLiteral("pays"), pays->nom);
        identite.inserer(QStringLiteral("pays_code"), pays->code);
    }
    identite.inserer(QStringLiteral("region"), texteOuNul(m_etat.region));
    identite.inserer(QStringLiteral("ville"), texteOuNul(m_etat.ville));
    identite.inserer(QStringLiteral("adresse_precise"), texteOuNul(m_etat.adressePrecise));

    AppConfigTva tva;
    tva.tvaActive = m_etat.tvaActive;
    tva.modePrix = m_etat.tvaChargee.modePrixVerrouille ? m_etat.tvaChargee.modePrix : m_etat.modePrix;
    tva.tauxDefaut = taux;
    tva.modePrixVerrouille = m_etat.tvaChargee.modePrixVerrouille;
    const AppConfigTva tvaAvant = m_etat.tvaChargee;

    const QString auteur = !utilisateur->nomAffiche.isEmpty() ? utilisateur->nomAffiche
                           : !utilisateur->email.isEmpty()    ? utilisateur->email
                                                              : QStringLiteral("Utilisateur");
    const QString uid = utilisateur->uid;
    const QString documentParDefaut = m_etat.documentParDefaut;
    const QString typeImprimante = m_etat.typeImprimante;
    const QString devise = m_etat.devise;
    const Carte stockees = m_etat.infosStockees;

    QPointer<InfosFacturationScreen> moi(this);
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<ConfigTvaRepository> repoTva = conteneur().lire(configTvaRepositoryProvider);
    const std::shared_ptr<DeviseRepository> repoDevise = conteneur().lire(deviseRepositoryProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    std::exception_ptr echec;
    try {
        co_await repo->definirInfosFacturation(uid, *boutique, infos, stockees);
        if (moi)
            m_etat.infosStockees = infos.versFirestoreSur(stockees);
        const RefDocument ref = documentBoutique(*documents, *boutique);
        co_await documents->mettreAJour(ref, identite);
        co_await repoTva->definirConfigTva(tva, auteur, uid, tvaAvant, *boutique);
        if (moi)
            m_etat.tvaChargee = tva;
        co_await repo->definirConfigImpression(uid, *boutique, documentParDefaut, typeImprimante);
        co_await repoDevise->definirDeviseBoutique(uid, *boutique, devise);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = QStringLiteral("Erreur : ") + descriptionEchec(echec);
    else
        m_succes = QStringLiteral("Paramètres enregistrés.");
    m_enregistrement = false;
    actualiserEnregistrement();
}

void InfosFacturationScreen::_ecrireChampCouleur(const QString& texte)
{
    if (!m_champCouleur)
        return;
    m_gardeCouleur = true;
    m_champCouleur->definirTexte(texte);
    m_gardeCouleur = false;
}

void InfosFacturationScreen::_choisirCouleurDocuments(const std::optional<QString>& couleur)
{
    _ecrireChampCouleur(QString());
    m_etat.couleurPerso = couleur && *couleur != couleurDefaut ? couleur : std::nullopt;
    m_erreurCouleur.reset();
    actualiserCouleur();
}

void InfosFacturationScreen::_surChangementCouleurSaisie()
{
    if (m_gardeCouleur || !m_champCouleur)
        return;
    const QString texte = m_champCouleur->texte().trimmed();
    if (texte.isEmpty()) {
        m_erreurCouleur.reset();
    } else if (const std::optional<QString> couleur = normaliserSaisieCouleur(texte)) {
        m_erreurCouleur.reset();
        m_etat.couleurPerso = *couleur != couleurDefaut ? couleur : std::nullopt;
    } else {
        m_erreurCouleur = QStringLiteral("Code invalide. Format attendu : #RRGGBB, par exemple #1E3A8A.");
    }
    actualiserCouleur();
}

QList<AppPays> InfosFacturationScreen::_propositionsPays() const
{
    QList<AppPays> propositions = conteneur().lire(paysActifsProvider);
    if (m_etat.paysStocke && std::none_of(propositions.begin(), propositions.end(), [&](const AppPays& p) {
            return p.code == m_etat.paysStocke->code;
        }))
        propositions.append(*m_etat.paysStocke);
    return propositions;
}

std::optional<AppPays> InfosFacturationScreen::_paysChoisi() const
{
    if (!m_etat.paysCode)
        return std::nullopt;
    for (const AppPays& p : _propositionsPays())
        if (p.code == *m_etat.paysCode)
            return p;
    return std::nullopt;
}

void InfosFacturationScreen::remplirDevises()
{
    if (!m_listeDevises)
        return;
    m_chargementDevises->setVisible(!m_devisesActives);
    m_listeDevises->setVisible(m_devisesActives.has_value());
    if (!m_devisesActives)
        return;
    const QSignalBlocker bloqueur(m_listeDevises);
    m_listeDevises->clear();
    for (const AppDevise& d : *m_devisesActives)
        m_listeDevises->addItem(d.code + QStringLiteral(" — ") + d.nom, d.code);
    int index = m_listeDevises->findData(m_etat.devise);
    // A currency no longer active stays shown, so that what the list shows is what a save writes.
    if (index < 0) {
        m_listeDevises->addItem(m_etat.devise + QStringLiteral(" — ") + m_etat.nomDevise +
                                    QStringLiteral(" (désactivée)"),
                                m_etat.devise);
        index = m_listeDevises->count() - 1;
    }
    m_listeDevises->setCurrentIndex(index);
}
