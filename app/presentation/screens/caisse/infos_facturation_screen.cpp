// Lifecycle, load, save and colour handling of the billing information screen; its page is built in
// infos_facturation_page.cpp.
#include "app/presentation/screens/caisse/infos_facturation_screen.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/money/config_tva_repository.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/pays/pays_depart.h"
#include "app/domain/pays/selection_pays.h"
#include "app/domain/valeurs/couleur_documents_utils.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/state/expiration_minuteur.h"

namespace
{

// This colour is represented as no custom colour: every place that sets couleurPerso turns it into
// none, so the default is not saved as a choice.
const QString couleurDefaut = QStringLiteral("#1E3A8A");

// The trimmed text, none when blank.
std::optional<QString> _videSiVide(const QString& texte)
{
    const QString t = texte.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Gives none for a missing key as well as for a null or non-text value. An empty string still
// comes back as text.
std::optional<QString> texteChamp(const Carte& document, const QString& cle)
{
    const Valeur* v = document.trouver(cle);
    return v && v->estTexte() ? std::optional<QString>(v->versTexte()) : std::nullopt;
}

// Blank text becomes a null value, so a field the user has emptied is still written on save
// instead of being left out of the map.
Valeur texteOuNul(const QString& texte)
{
    const std::optional<QString> t = _videSiVide(texte);
    return t ? Valeur(*t) : Valeur();
}

// The referential countries' first state, the starting list after five seconds or on error.
QCoro::Task<QList<AppPays>> paysSousDelai(Conteneur& conteneur)
{
    // Filled with the starting list up front, so a timeout or an error needs no handling of its
    // own: the list is simply returned unchanged.
    auto pays = std::make_shared<QList<AppPays>>(paysDepartEnAppPays());
    // Either ends the wait, on the next turn of the event loop.
    QTimer fin;
    fin.setSingleShot(true);
    QTimer limite;
    limite.setSingleShot(true);
    // The limit only starts the other timer, which leaves a single timer to wait for below.
    QObject::connect(&limite, &QTimer::timeout, &fin, [&fin] { fin.start(0); });
    limite.start(5000);
    const Abonnement abonnement = conteneur.ecouter(
        paysReferentielProvider,
        [pays, &fin](const EtatAsync<QList<AppPays>>& etat) {
            // Loading states are skipped, and once the end is scheduled, by a first state or by
            // the limit, later states no longer change the result.
            if (etat.enChargement() || fin.isActive())
                return;
            if (!etat.aErreur() && etat.aDonnee())
                *pays = *etat.valeur();
            // A zero timer expires only once control is back in the event loop, so a state
            // delivered before the co_await below is reached still ends the wait.
            fin.start(0);
        },
        true);
    co_await prochaineExpiration(fin);
    co_return *pays;
}

} // namespace

InfosFacturationScreen::InfosFacturationScreen(Conteneur& conteneur, QWidget* parent)
    : EcranReglagesBoutique(conteneur,
                            QStringLiteral("Facturation & impression"),
                            QStringLiteral("modifier_parametres_boutique"),
                            parent)
{
    setObjectName(QStringLiteral("infosFacturationScreen"));
    // The currency stream can emit after the screen is gone, so the callback holds a guarded
    // pointer and not this.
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
                                  // The optional stays unset until the first emission. An emission
                                  // without active currencies sets an empty list, which counts as
                                  // loaded.
                                  moi->m_devisesActives = actives;
                                  moi->remplirDevises();
                              });
    demarrer();
}

InfosFacturationScreen::~InfosFacturationScreen() = default;

void InfosFacturationScreen::afficherPage(const Carte&, std::optional<AppTypeCompte>)
{
    // A page already in place is kept, so repeated calls do not rebuild its widgets.
    if (genreCorps() != QStringLiteral("page")) {
        oublierPage();
        remplacerCorps(page(), QStringLiteral("page"));
    }
}

void InfosFacturationScreen::oublierPage()
{
    m_controles.clear();
}

// Awaits each source in turn and fills a local state. m_etat changes only when the caller runs the
// returned function, so a load that fails midway leaves the current state as it was. That function
// uses this and must run while the screen exists.
QCoro::Task<EcranReglagesBoutique::Application> InfosFacturationScreen::lire(QString boutique)
{
    Conteneur& conteneur = this->conteneur();
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = conteneur.lire(deviseRepositoryProvider);
    BaseDocuments* documents = conteneur.lire(firestoreProvider);
    const Flux<AppInfosFacturation> fluxInfos = repo->ecouterInfosFacturation(boutique);
    AppInfosFacturation infos = co_await fluxInfos.premier();
    const Flux<AppConfigImpression> fluxImpression = repo->ecouterConfigImpression(boutique);
    const AppConfigImpression impression = co_await fluxImpression.premier();
    const AppDevise devise = co_await devises->resoudreDeviseBoutique(boutique);
    const RefDocument ref = documentBoutique(*documents, boutique);
    const InstantaneDocument instantane = co_await documents->lire(ref);
    const Carte document = instantane.donnees();
    const QList<AppPays> referentiel = co_await paysSousDelai(conteneur);
    Etat e;
    e.devise = devise.code;
    e.nomDevise = devise.nom;
    e.siret = infos.siretNui.value_or(QString());
    e.registre = infos.registreCommerce.value_or(QString());
    e.email = infos.emailContact.value_or(QString());
    e.telephone = infos.telephoneContact.value_or(QString());
    e.slogan = infos.slogan.value_or(QString());
    e.conditions = infos.conditionsVente.value_or(QString());
    // A stamp cannot be shown without an image. The save applies the same rule again.
    if (!infos.cachetUrl)
        infos.afficherCachet = false;
    // A missing, invalid or default stored colour leaves couleurPerso at none.
    if (couleurDocumentsEstValide(infos.couleurDocuments) && infos.couleurDocuments != couleurDefaut)
        e.couleurPerso = infos.couleurDocuments;
    e.typeImprimante = impression.typeImprimante;
    e.documentParDefaut = impression.documentParDefaut;
    const Valeur* tva = document.trouver(QStringLiteral("config_tva"));
    // Kept as loaded beside the editable copies: the save takes from it the price mode lock, the
    // rate when VAT is off, and the previous configuration.
    e.tvaChargee = AppConfigTva::depuisFirestore(tva && tva->estCarte() ? &tva->carte() : nullptr);
    e.tvaActive = e.tvaChargee.tvaActive;
    e.modePrix = e.tvaChargee.modePrix;
    // A zero rate is shown as an empty field, and the save reads an empty field back as 0, so the
    // value survives a round trip.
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
    // Missing and null count alike. An empty string counts as present.
    const auto absent = [&](const QString& cle) {
        const Valeur* v = document.trouver(cle);
        return !v || v->estNul();
    };
    // The older single address is kept only while none of these three fields is filled. With ville
    // set to "Lyon", for example, ancienneAdresse keeps its initial value, and the next save puts
    // that value in infos.adresse.
    if (absent(QStringLiteral("pays")) && absent(QStringLiteral("ville")) &&
        absent(QStringLiteral("adresse_precise")))
        e.ancienneAdresse = infos.adresse;
    // The raw map is kept because the save hands it back as the base on which the new billing
    // information is written.
    const Valeur* stockees = document.trouver(QStringLiteral("infos_facturation"));
    if (stockees && stockees->estCarte())
        e.infosStockees = stockees->carte();
    // Moved only here, since the lines above still read from infos.
    e.infos = std::move(infos);
    // The lambda is mutable so that it can move the state out. It is meant to run once, as a
    // second run would install a moved-from state.
    co_return [this, e = std::move(e)]() mutable { m_etat = std::move(e); };
}

// Checks the form and copies it without waiting, then returns the function that does the writes. A
// refusal sets m_erreur and returns none, and nothing is written.
std::optional<EcranReglagesBoutique::Ecriture>
InfosFacturationScreen::preparerEnregistrement(const QString& boutique, const UtilisateurCloud& utilisateur)
{
    // couleurPerso still holds the last valid colour at this point, so saving would store a colour
    // other than the one typed.
    if (m_erreurCouleur) {
        m_erreur = QStringLiteral("Le code couleur des documents est invalide (format #RRGGBB).");
        return std::nullopt;
    }
    // With VAT off, the typed rate is neither read nor checked. A loaded rate of 20 with "abc" in
    // the field saves 20.
    Nombre taux = m_etat.tvaChargee.tauxDefaut;
    if (m_etat.tvaActive) {
        const QString texte = m_etat.taux.trimmed();
        const std::optional<Nombre> lu =
            texte.isEmpty() ? std::optional<Nombre>(Nombre(0)) : lireNombreSaisi(texte);
        if (!lu || !tauxTvaValide(*lu)) {
            m_erreur = QStringLiteral("Le taux de TVA par défaut doit être un nombre entre 0 et 100.");
            return std::nullopt;
        }
        taux = *lu;
    }

    // Starts from the loaded values so that those the form does not set, such as cachetUrl, are
    // carried through.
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

    // Sector and country are added only when known, so the update does not touch the stored ones
    // otherwise. The three fields below are always added, null when blank.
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
    // A locked price mode overrides whatever the form holds.
    tva.modePrix = m_etat.tvaChargee.modePrixVerrouille ? m_etat.tvaChargee.modePrix : m_etat.modePrix;
    tva.tauxDefaut = taux;
    tva.modePrixVerrouille = m_etat.tvaChargee.modePrixVerrouille;
    const AppConfigTva tvaAvant = m_etat.tvaChargee;

    // The first non-empty of display name and email is used, then a generic label.
    const QString auteur = !utilisateur.nomAffiche.isEmpty() ? utilisateur.nomAffiche
                           : !utilisateur.email.isEmpty()    ? utilisateur.email
                                                             : QStringLiteral("Utilisateur");
    // The values are copied into locals so that edits made while the writes run do not alter what
    // is being saved.
    const QString uid = utilisateur.uid;
    const QString documentParDefaut = m_etat.documentParDefaut;
    const QString typeImprimante = m_etat.typeImprimante;
    const QString devise = m_etat.devise;
    const Carte stockees = m_etat.infosStockees;

    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<ConfigTvaRepository> repoTva = conteneur().lire(configTvaRepositoryProvider);
    const std::shared_ptr<DeviseRepository> repoDevise = conteneur().lire(deviseRepositoryProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    // The captures live in the function object, not in the coroutine, so the caller must keep that
    // object until the task ends. The writes run one after the other, and an exception stops those
    // that follow but leaves the earlier ones stored.
    return [=, moi = QPointer<InfosFacturationScreen>(this)]() -> QCoro::Task<> {
        co_await repo->definirInfosFacturation(uid, boutique, infos, stockees);
        // The screen may close during a write, so it is checked again after the wait. Updating the
        // base right after its own write lets a new attempt start from what was stored, even if a
        // later step failed.
        if (moi)
            moi->m_etat.infosStockees = infos.versFirestoreSur(stockees);
        const RefDocument ref = documentBoutique(*documents, boutique);
        co_await documents->mettreAJour(ref, identite);
        co_await repoTva->definirConfigTva(tva, auteur, uid, tvaAvant, boutique);
        if (moi)
            moi->m_etat.tvaChargee = tva;
        co_await repo->definirConfigImpression(uid, boutique, documentParDefaut, typeImprimante);
        co_await repoDevise->definirDeviseBoutique(uid, boutique, devise);
    };
}

void InfosFacturationScreen::_ecrireChampCouleur(const QString& texte)
{
    if (!m_champCouleur)
        return;
    // While this flag is set, _surChangementCouleurSaisie returns at once, so text placed by code
    // is not handled as typing.
    m_gardeCouleur = true;
    m_champCouleur->definirTexte(texte);
    m_gardeCouleur = false;
}

void InfosFacturationScreen::_choisirCouleurDocuments(const std::optional<QString>& couleur)
{
    // A colour picked outside the field replaces typed text, so the text and its error are both
    // cleared.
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
    // Emptying the field removes the error but keeps the colour last chosen.
    if (texte.isEmpty()) {
        m_erreurCouleur.reset();
    } else if (const std::optional<QString> couleur = normaliserSaisieCouleur(texte)) {
        m_erreurCouleur.reset();
        m_etat.couleurPerso = *couleur != couleurDefaut ? couleur : std::nullopt;
    } else {
        // couleurPerso is left unchanged here, and the error blocks saving until the text is valid
        // or cleared.
        m_erreurCouleur = QStringLiteral("Code invalide. Format attendu : #RRGGBB, par exemple #1E3A8A.");
    }
    actualiserCouleur();
}

QList<AppPays> InfosFacturationScreen::_propositionsPays() const
{
    // The stored country is appended when the active ones lack its code. Otherwise _paysChoisi
    // would not find it, and the save would omit the country.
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
    // Currencies can arrive before the page has its list. They wait in m_devisesActives until a
    // later call.
    if (!m_listeDevises)
        return;
    m_chargementDevises->setVisible(!m_devisesActives);
    m_listeDevises->setVisible(m_devisesActives.has_value());
    if (!m_devisesActives)
        return;
    // Clearing and refilling moves the current index, which would otherwise emit change signals as
    // if the user had picked a currency.
    const QSignalBlocker bloqueur(m_listeDevises);
    m_listeDevises->clear();
    for (const AppDevise& d : *m_devisesActives)
        m_listeDevises->addItem(d.code + QStringLiteral(" — ") + d.nom, d.code);
    // The search uses the code stored as item data, not the label, and gives -1 when the code is
    // absent.
    int index = m_listeDevises->findData(m_etat.devise);
    // A currency no longer active stays shown, so that what the list shows is what a save writes.
    if (index < 0) {
        m_listeDevises->addItem(m_etat.devise + QStringLiteral(" — ") + m_etat.nomDevise +
                                    QStringLiteral(" (désactivée)"),
                                m_etat.devise);
        // The added entry is last: after two active currencies it gets index 2.
        index = m_listeDevises->count() - 1;
    }
    m_listeDevises->setCurrentIndex(index);
}
