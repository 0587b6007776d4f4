// Lifecycle, load and save of the till settings screen; its page is built in parametres_caisse_page.cpp.
#include "app/presentation/screens/caisse/parametres_caisse_screen.h"

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/finance/montant_caisse.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "platform/cloud/utilisateur_cloud.h"

namespace
{

// Loads the till, stock, identification and booking settings into one state, decides whether the
// page must be rebuilt, and turns the edited state back into writes. Loading and saving both hand
// a closure to the base class: the first replaces m_etat once everything has been read, the second
// performs the writes after the input has been checked. The maps avantCaisse and avantRdv hold the
// settings as last stored; the save compares with them and renews them after its writes.
const QString moduleAdministration = QStringLiteral("administration_boutique");

// A number written with a point as its decimal separator; none for an empty or unreadable text.
std::optional<Nombre> nombreAvecPoint(const QString& texte)
{
    // Refuses a decimal comma before the general reader sees the text: "12,5" gives none, while
    // "12.5" is passed on.
    if (texte.contains(QLatin1Char(',')))
        return std::nullopt;
    return lireNombreSaisi(texte);
}

// The stored number when the typed one has its value: an unchanged field keeps its kind (150.0 stays a real).
Nombre genreStocke(Nombre saisi, const Carte& avant, const QString& champ)
{
    // If the stored value is not a number, or differs from the typed one, the typed number is
    // returned as it was read.
    const Valeur stocke = avant.valeur(champ);
    if (stocke.estNombre() && Nombre::depuisValeur(stocke) == saisi)
        return Nombre::depuisValeur(stocke);
    return saisi;
}

// Same rule for an optional number: none stays none, so an emptied field is not replaced by the
// stored value.
std::optional<Nombre> genreStocke(std::optional<Nombre> saisi, const Carte& avant, const QString& champ)
{
    return saisi ? std::optional<Nombre>(genreStocke(*saisi, avant, champ)) : std::nullopt;
}

} // namespace

// demarrer() is called in this constructor's body, where virtual calls already reach the overrides
// of this class; from the base constructor they would not.
ParametresCaisseScreen::ParametresCaisseScreen(Conteneur& conteneur, QWidget* parent)
    : EcranReglagesBoutique(conteneur,
                            QStringLiteral("Paramètres de caisse"),
                            QStringLiteral("modifier_parametres_caisse"),
                            parent)
{
    setObjectName(QStringLiteral("parametresCaisseScreen"));
    demarrer();
}

ParametresCaisseScreen::~ParametresCaisseScreen() = default;

// Shows the page for the current rights and keeps the existing one when they have not changed, so
// a repeated call does not discard the widgets in use. An absent account type does not count as
// owner.
void ParametresCaisseScreen::afficherPage(const Carte& permissions, std::optional<AppTypeCompte> type)
{
    // The values are given by position, so their order must follow the fields of Droits: owner,
    // shop settings, activity log.
    const Droits droits{
        type == AppTypeCompte::proprietaire,
        aLaPermission(QStringLiteral("modifier_parametres_boutique"), moduleAdministration, permissions,
                      type),
        aLaPermission(QStringLiteral("voir_journal_activite"), moduleAdministration, permissions, type)};
    if (genreCorps() == QStringLiteral("page") && m_droitsPage == droits)
        return;
    // Has to come before page(), which fills these lists again; clearing them afterwards would
    // forget the new widgets.
    oublierPage();
    remplacerCorps(page(droits), QStringLiteral("page"));
    m_droitsPage = droits;
}

// Drops the references to the widgets of a page about to be replaced. m_etat is left alone, so the
// entered values survive the rebuild.
void ParametresCaisseScreen::oublierPage()
{
    m_options.clear();
    m_controles.clear();
    m_champsJours = {};
}

// Reads the first value of four streams one after the other, without following later changes.
// boutique is taken by value so that it lives in the coroutine across the suspensions. m_etat is
// not touched here: if a read throws, the former state stays whole.
QCoro::Task<EcranReglagesBoutique::Application> ParametresCaisseScreen::lire(QString boutique)
{
    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    const Flux<AppConfigCaisse> fluxCaisse = repo->ecouterConfigCaisse(boutique);
    const AppConfigCaisse caisse = co_await fluxCaisse.premier();
    const Flux<AppConfigStockSortie> fluxStrategie = repo->ecouterConfigStockSortie(boutique);
    const AppConfigStockSortie strategie = co_await fluxStrategie.premier();
    const Flux<AppConfigIdentificationClient> fluxIdentification =
        repo->ecouterConfigIdentificationClient(boutique);
    const AppConfigIdentificationClient identification = co_await fluxIdentification.premier();
    const Flux<AppConfigRdvEnLigne> fluxRdv = repo->ecouterConfigRdvEnLigne(boutique);
    const AppConfigRdvEnLigne rdv = co_await fluxRdv.premier();
    Etat e;
    e.mode = caisse.mode;
    e.modeAnnulation = caisse.modeAnnulationClientDivers;
    e.modificationPrix = caisse.autoriserModificationPrixVente;
    e.remises = caisse.afficherRemises;
    e.caseNonLivre = caisse.afficherCaseNonLivre;
    e.bloquerDepassement = caisse.bloquerDepassementPaiement;
    e.surplusVersAvoir = caisse.autoriserSurplusVersAvoir;
    e.choixClient = caisse.afficherChoixClient;
    e.optionImpression = caisse.afficherOptionImpression;
    // An empty text means that no default float is set, which differs from a stored 0.
    e.texteFond = caisse.fondDefautEnc ? texteMontantSimple(*caisse.fondDefautEnc) : QString();
    e.texteSeuil = texteMontantSimple(caisse.seuilEcartCommentaire);
    e.avantCaisse = caisse.versFirestore();
    e.strategie = strategie.strategie;
    e.telephone = identification.telephoneActive;
    e.qr = identification.qrActif;
    e.carte = identification.carteActive;
    e.choixEmployeClient = rdv.choixEmployeClient;
    e.visibiliteCreneaux = rdv.visibiliteCreneaux;
    e.validationCreneau = rdv.validationCreneauObligatoire;
    e.texteDelai = texteMontantSimple(rdv.delaiAnnulationClientHeures);
    e.avantRdv = rdv.versFirestore();
    e.memeHoraire = rdv.horaires.memeHoraireTousJours;
    e.ouvertureDefaut = rdv.horaires.horaireDefaut.heureDebut;
    e.fermetureDefaut = rdv.horaires.horaireDefaut.heureFin;
    const QStringList& jours = nomsJoursSemaine();
    for (int i = 0; i < 7; ++i) {
        // A day absent from the stored map keeps the default Jour of the new state.
        const auto it = rdv.horaires.horairesParJour.constFind(jours.at(i));
        if (it != rdv.horaires.horairesParJour.constEnd())
            e.jours[size_t(i)] = Jour{it->heureDebut, it->heureFin, it->ferme};
    }
    // Assigns into the existing m_etat, so the addresses held by bound controls remain valid. The
    // state is moved out, so the closure is meant to be applied once.
    co_return [this, e = std::move(e)]() mutable { m_etat = std::move(e); };
}

// Checks the input and returns the writes to perform, or none with m_erreur set, in which case
// nothing is written. Only the threshold can stop a save; an unreadable float becomes none and an
// unreadable delay becomes 24.
std::optional<EcranReglagesBoutique::Ecriture>
ParametresCaisseScreen::preparerEnregistrement(const QString& boutique, const UtilisateurCloud& utilisateur)
{
    std::optional<Nombre> fond;
    if (m_etat.mode == QStringLiteral("session_fond"))
        fond = nombreAvecPoint(m_etat.texteFond.trimmed());
    const QString texteSeuil = m_etat.texteSeuil.trimmed();
    // An empty threshold counts as 0, but "12,5" is unreadable and leads to the error below.
    const std::optional<Nombre> seuil =
        texteSeuil.isEmpty() ? std::optional<Nombre>(Nombre(0)) : nombreAvecPoint(texteSeuil);
    // The finite test is needed besides the sign test, because a NaN compares false with 0 and
    // would pass as not negative.
    if (!seuil || !seuil->estFini() || *seuil < Nombre(0)) {
        m_erreur = QStringLiteral(
            "Le seuil d'écart doit être un nombre positif (0 = pas de commentaire obligatoire).");
        return std::nullopt;
    }
    // Takes the display name, else the e-mail, else a generic word, so the author is never empty.
    const QString auteur = !utilisateur.nomAffiche.isEmpty() ? utilisateur.nomAffiche
                           : !utilisateur.email.isEmpty()    ? utilisateur.email
                                                             : QStringLiteral("Utilisateur");
    const QString uid = utilisateur.uid;
    AppConfigCaisse caisse;
    caisse.mode = m_etat.mode;
    caisse.fondDefautEnc = genreStocke(fond, m_etat.avantCaisse, QStringLiteral("fond_defaut_enc"));
    caisse.modeAnnulationClientDivers = m_etat.modeAnnulation;
    caisse.autoriserModificationPrixVente = m_etat.modificationPrix;
    caisse.afficherRemises = m_etat.remises;
    caisse.afficherCaseNonLivre = m_etat.caseNonLivre;
    caisse.bloquerDepassementPaiement = m_etat.bloquerDepassement;
    caisse.autoriserSurplusVersAvoir = m_etat.surplusVersAvoir;
    caisse.seuilEcartCommentaire =
        genreStocke(*seuil, m_etat.avantCaisse, QStringLiteral("seuil_ecart_commentaire"));
    caisse.afficherChoixClient = m_etat.choixClient;
    caisse.afficherOptionImpression = m_etat.optionImpression;

    AppConfigRdvEnLigne rdv;
    rdv.choixEmployeClient = m_etat.choixEmployeClient;
    rdv.visibiliteCreneaux = m_etat.visibiliteCreneaux;
    rdv.validationCreneauObligatoire = m_etat.validationCreneau;
    rdv.horaires.memeHoraireTousJours = m_etat.memeHoraire;
    rdv.horaires.horaireDefaut =
        AppHoraireJour{m_etat.ouvertureDefaut.trimmed(), m_etat.fermetureDefaut.trimmed(), false};
    // Day hours are filled in only when they differ by day; otherwise the map stays empty. The
    // default hours are written in both cases.
    if (!m_etat.memeHoraire) {
        const QStringList& jours = nomsJoursSemaine();
        for (int i = 0; i < 7; ++i) {
            const Jour& j = m_etat.jours[size_t(i)];
            rdv.horaires.horairesParJour.insert(
                jours.at(i), AppHoraireJour{j.ouverture.trimmed(), j.fermeture.trimmed(), j.ferme});
        }
    }
    // With a stored 24.0, both an empty field and a typed "24" give back 24.0, so the kind of
    // number does not change.
    rdv.delaiAnnulationClientHeures =
        genreStocke(nombreAvecPoint(m_etat.texteDelai.trimmed()).value_or(Nombre(24)), m_etat.avantRdv,
                    QStringLiteral("delai_annulation_client_heures"));

    const std::shared_ptr<SessionCaisseRepository> repo = conteneur().lire(sessionCaisseRepositoryProvider);
    // Copied into locals so that the closure does not read m_etat: edits made during the save
    // cannot mix into the writes, and these remain possible if the screen is destroyed.
    const QString strategie = m_etat.strategie;
    const bool telephone = m_etat.telephone;
    const bool qr = m_etat.qr;
    const bool carte = m_etat.carte;
    const Carte avantCaisse = m_etat.avantCaisse;
    const Carte avantRdv = m_etat.avantRdv;
    // The captures live in the closure and not in the coroutine, so the caller must keep the
    // closure alive until the task ends. moi becomes null if the screen is destroyed meanwhile,
    // hence the test after a wait.
    return [=, moi = QPointer<ParametresCaisseScreen>(this)]() -> QCoro::Task<> {
        // The writes run in sequence: one that throws stops those after it, while those already
        // done remain stored.
        co_await repo->definirModeCaisse(boutique, uid, auteur, caisse, avantCaisse);
        // What is now stored is what a later save compares with, even when a later write fails.
        if (moi)
            moi->m_etat.avantCaisse = caisse.versFirestore();
        co_await repo->definirStrategieStockSortie(uid, boutique, strategie);
        co_await repo->definirConfigIdentificationClient(uid, boutique, telephone, qr, carte);
        // avantRdv is renewed only after this write, so a failure here leaves the previous booking
        // map as the basis for the next save.
        co_await repo->definirConfigRdvEnLigne(auteur, uid, boutique, rdv, avantRdv);
        if (moi)
            moi->m_etat.avantRdv = rdv.versFirestore();
    };
}
