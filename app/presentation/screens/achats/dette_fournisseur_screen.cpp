/*
 * Builds the body of one supplier's debt screen and the write that records a repayment. construire
 * reads the shop, the currency decimals, the suppliers and the permissions, and replaces the body
 * with a loading page, a message or the full page from corpsDette. corpsDette alone reads the
 * receptions and repayments, and shows each as a list of cards drawn through liste and carteLigne.
 * ecritureRemboursement stands apart from that path: it takes the shop and user at the moment it
 * is called and returns a function that holds its own copies of all it needs.
 */
#include "app/presentation/screens/achats/dette_fournisseur_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"

namespace
{

QLabel* texte(const QString& contenu, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

// Gives an undated record 1 January 2000 at midnight as its sort key. In the newest-first lists
// below, a reception of 5 March 2024 therefore comes before one without a date, and undated
// records compare as equal to one another.
QDateTime dateOuOrigine(const std::optional<QDateTime>& date)
{
    return date.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

// A card of two lines on the left (the first coloured when asked) and a text on the right.
QWidget* carteLigne(const QString& nom,
                    const QString& haut,
                    std::optional<QRgb> couleurHaut,
                    const QString& bas,
                    const QString& droite,
                    QWidget* parent)
{
    auto* carte = new QWidget(parent);
    carte->setObjectName(nom);
    carte->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the background and rounded corners on the card itself; a rule
    // without a selector would also apply to the labels inside it.
    carte->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }")
                             .arg(nom, CouleursApp::nomCss(CouleursApp::surface)));
    auto* disposition = new QHBoxLayout(carte);
    disposition->setContentsMargins(12, 8, 12, 8);
    auto* colonne = new QVBoxLayout;
    QLabel* premier = texte(haut, QStringLiteral("texteMontant"),
                            AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte);
    if (couleurHaut)
        premier->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(*couleurHaut)));
    colonne->addWidget(premier);
    // An empty second line or right-hand text creates no label at all, so it leaves no gap in the
    // layout. Reception cards use this: they pass the date as the second line and nothing for the
    // right.
    if (!bas.isEmpty())
        colonne->addWidget(texte(bas, QStringLiteral("texteDetail"), AppTextStyles::texteLeger(), carte));
    // The stretch of 1 gives the left column the spare width and keeps the right-hand text at the
    // edge.
    disposition->addLayout(colonne, 1);
    if (!droite.isEmpty())
        disposition->addWidget(
            texte(droite, QStringLiteral("texteDate"), AppTextStyles::texteLeger(), carte));
    return carte;
}

// Shows the elements as cards in a list view, in the order received, so callers sort first. The
// model identifies a row by the element's id and answers each data role with an empty value,
// because the card function draws the whole content. T must therefore have an id member.
template <typename T>
VueListeCartes* liste(const QString& nom,
                      const QList<T>& elements,
                      std::function<QWidget*(const T&, QWidget*)> carte,
                      QWidget* parent)
{
    auto* modele =
        new ModeleListe<T>([](const T& e) { return e.id; }, [](const T&, int) { return QVariant(); });
    modele->remplacer(elements);
    // The function keeps its own copy of carte but only a plain pointer to the model, which is why
    // the model must live as long as the view.
    auto* vue = new VueListeCartes(parent, [modele, carte](const QModelIndex& index, QWidget* p) {
        return carte(modele->ligne(index.row()), p);
    });
    vue->setObjectName(nom);
    // Makes the view the owner of the model, so that both are destroyed together and the pointer
    // captured above stays valid while cards can be built.
    modele->setParent(vue);
    vue->setModel(modele);
    return vue;
}
} // namespace

DetteFournisseurScreen::DetteFournisseurScreen(Conteneur& conteneur, QString fournisseurId, QWidget* parent)
    : EcranSoldeDette(conteneur,
                      QStringLiteral("detteFournisseurScreen"),
                      QStringLiteral("Dette fournisseur"),
                      true,
                      parent)
    , m_fournisseurId(std::move(fournisseurId))
{
    // Called from the body and not earlier: m_fournisseurId is set by now, and virtual calls reach
    // this class's construire. Neither would hold while the base constructor runs.
    demarrer();
}

DetteFournisseurScreen::~DetteFournisseurScreen() = default;

void DetteFournisseurScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<int> decimales = decimalesDevise(l);
    // The shop is the key of the providers read below and the decimals are needed for every
    // amount, so nothing else is read until both are known.
    if (!boutique || !decimales) {
        remplacerCorps(pageChargement(this));
        return;
    }
    // Suppliers without a value count as an empty list, which leads to the not-found text and not
    // to the loading page.
    const QList<AppFournisseur> fournisseurs =
        l.watch(fournisseursBoutiqueProvider(*boutique)).valeur().value_or(QList<AppFournisseur>{});
    // trouve points into the local list fournisseurs, which must stay alive and unchanged until
    // corpsDette has returned.
    const auto trouve = std::find_if(fournisseurs.begin(), fournisseurs.end(),
                                     [this](const AppFournisseur& f) { return f.id == m_fournisseurId; });
    if (trouve == fournisseurs.end()) {
        auto* introuvable =
            texte(QStringLiteral("Fournisseur introuvable."), QStringLiteral("fournisseurIntrouvable"),
                  AppTextStyles::texteCourant(), this);
        introuvable->setAlignment(Qt::AlignCenter);
        remplacerCorps(introuvable);
        return;
    }
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const Carte permissions = l.watch(currentPermissionsProvider).valeur().value_or(Carte());
    // Both permission checks go through this function, with the same module, permissions and
    // account type. Without a value the permissions are an empty Carte, and without a profile the
    // account type is absent.
    const auto permis = [&](const QString& action) {
        return aLaPermission(action, QStringLiteral("achats_fournisseurs"), permissions, type);
    };
    if (!permis(QStringLiteral("voir_fournisseurs"))) {
        auto* restreint = texte(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"),
                                AppTextStyles::texteCourant(), this);
        restreint->setAlignment(Qt::AlignCenter);
        remplacerCorps(restreint);
        // Leaving here means that receptions and repayments are not read for a user who may not
        // see suppliers.
        return;
    }
    remplacerCorps(corpsDette(l, *boutique, *trouve,
                              permis(QStringLiteral("enregistrer_paiement_fournisseur")), *decimales));
}

// Builds a complete new page on each call and returns it for construire to install. boutiqueId and
// fournisseur are references used only during the call; the card functions capture just decimales,
// by value, so they can still run after it returns.
QWidget* DetteFournisseurScreen::corpsDette(Lecteur& l,
                                            const QString& boutiqueId,
                                            const AppFournisseur& fournisseur,
                                            bool peutRembourser,
                                            int decimales)
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(8);
    colonne->addWidget(
        texte(fournisseur.raisonSociale, QStringLiteral("nomFournisseur"), AppTextStyles::titre(), corps));

    // The balance is the one stored on the supplier; it is not worked out from the receptions and
    // repayments listed below. The same value feeds the balance box and the repayment action.
    const MontantMineur solde(fournisseur.soldeDetteEnc, decimales);
    colonne->addWidget(
        boiteSolde(QStringLiteral("Solde de dette"), QStringLiteral("soldeDette"), solde, corps));

    // The provider covers the whole shop, so the receptions of other suppliers are dropped here.
    QList<AppReception> receptions;
    for (const AppReception& r :
         l.watch(receptionsBoutiqueProvider(boutiqueId)).valeur().value_or(QList<AppReception>{}))
        if (r.fournisseurId == fournisseur.id)
            receptions.append(r);
    // Newest first. The stable sort keeps receptions of the same date in the order the provider
    // gave them. The comparison must stay strict: with >= equal dates would each come before the
    // other, which std::stable_sort does not allow.
    std::stable_sort(receptions.begin(), receptions.end(), [](const AppReception& a, const AppReception& b) {
        return dateOuOrigine(a.dateReception) > dateOuOrigine(b.dateReception);
    });
    colonne->addWidget(texte(QStringLiteral("Réceptions à crédit"), QStringLiteral("titreReceptions"),
                             AppTextStyles::texteCourant().avecGraisse(QFont::Bold), corps));
    if (receptions.isEmpty())
        colonne->addWidget(texte(QStringLiteral("Aucune réception pour ce fournisseur."),
                                 QStringLiteral("aucuneReception"), AppTextStyles::texteLeger(), corps));
    else
        colonne->addWidget(
            liste<AppReception>(
                QStringLiteral("listeReceptions"), receptions,
                [decimales](const AppReception& r, QWidget* parent) {
                    // The total is summed from the lines when the card is built, as quantity
                    // received times actual purchase price. Lines of 3 at 500 and 2 at 1000 add
                    // 1500 and 2000; a reception without lines keeps the starting zero.
                    MontantMineur total = MontantMineur::depuisUnites(0, decimales);
                    for (const AppLigneReception& ligne : r.lignes)
                        total += MontantMineur(ligne.quantiteRecue * ligne.prixAchatReelEnc, decimales);
                    return carteLigne(
                        QStringLiteral("carteReception"), texteMontantArrondi(total), std::nullopt,
                        r.dateReception ? texteDateCourte(*r.dateReception) : QString(), {}, parent);
                },
                corps),
            1);

    // The provider takes one text key made of both ids: shop b1 and supplier f7 give "b1/f7".
    QList<AppRemboursementDette> remboursements =
        l.watch(remboursementsDetteProvider(boutiqueId + QLatin1Char('/') + fournisseur.id))
            .valeur()
            .value_or(QList<AppRemboursementDette>{});
    std::stable_sort(remboursements.begin(), remboursements.end(),
                     [](const AppRemboursementDette& a, const AppRemboursementDette& b) {
                         return dateOuOrigine(a.date) > dateOuOrigine(b.date);
                     });
    colonne->addWidget(texte(QStringLiteral("Historique des remboursements"),
                             QStringLiteral("titreRemboursements"),
                             AppTextStyles::texteCourant().avecGraisse(QFont::Bold), corps));
    if (remboursements.isEmpty())
        colonne->addWidget(texte(QStringLiteral("Aucun remboursement enregistré."),
                                 QStringLiteral("aucunRemboursement"), AppTextStyles::texteLeger(), corps));
    else
        colonne->addWidget(liste<AppRemboursementDette>(
                               QStringLiteral("listeRemboursements"), remboursements,
                               [decimales](const AppRemboursementDette& r, QWidget* parent) {
                                   QString detail = libelleModeRemboursementDette(r.mode);
                                   // Notes go on a new line under the payment mode, inside the
                                   // same label. Notes that are present but empty still add the
                                   // line break.
                                   if (r.notes)
                                       detail += QLatin1Char('\n') + *r.notes;
                                   return carteLigne(
                                       QStringLiteral("carteRemboursement"),
                                       texteMontantArrondi(MontantMineur(r.montantEnc, decimales)),
                                       CouleursApp::succes, detail,
                                       r.date ? texteDateCourte(*r.date) : QString(), parent);
                               },
                               corps),
                           1);

    ajouterRemboursement(colonne, peutRembourser, solde, corps);
    // A list takes the spare height through its stretch of 1. With both lists empty nothing added
    // here would take it, so a final stretch keeps the texts together at the top.
    if (receptions.isEmpty() && remboursements.isEmpty())
        colonne->addStretch(1);
    return corps;
}

// Prepares the repayment write, or returns nothing when no shop is active. The returned function
// captures copies of the ids and a shared pointer to the repository, and not this screen, so it
// does not depend on the screen's lifetime. A later change of shop does not redirect it either,
// since the shop was fixed when it was made.
std::optional<EcranSoldeDette::Ecriture> DetteFournisseurScreen::ecritureRemboursement()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        return std::nullopt;
    const std::optional<AppUserProfile> profil = profilCourant(conteneur().lire(currentUserProfileProvider));
    const QString auteur = profil ? profil->uid : QString();
    const std::shared_ptr<FournisseurRepository> depot = conteneur().lire(fournisseurRepositoryProvider);
    return [depot, auteur, boutiqueId = *boutique,
            fournisseurId = m_fournisseurId](QString mode, Nombre montant, std::optional<QString> notes) {
        return depot->enregistrerRemboursementDette(auteur, boutiqueId, fournisseurId, mode, montant, notes);
    };
}
