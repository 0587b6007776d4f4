/*
 * Turns permissions, repository streams and failures into the values and widgets a stock form
 * needs. Rights come first: a missing value means they are still unknown, which is different from
 * a refusal. The frame is then built with its loading page, restricted notice and form all in
 * place, and the caller decides which one shows. Articles and locations are read once through
 * coroutines, whereas inventories and linked expenses are followed through subscriptions that call
 * back at each list. No state is kept here between calls; the caller holds the lists, the widgets
 * and the subscriptions.
 */
#include "app/presentation/screens/stock/elements_operations_stock.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/providers/stock/inventaire_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/state/observation.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"

std::optional<DroitsUtilisateur> droitsUtilisateur(Lecteur& l)
{
    // Both providers are watched before either is tested, so the caller depends on both even while
    // one is still loading. Watching the second after an early return would leave it unobserved on
    // that pass.
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (!permissions.aDonnee() || !etatProfil.aDonnee())
        return std::nullopt;
    // The profile may be loaded and yet hold no user. The rights are then still returned, with an
    // empty account type, so the permission map alone remains to decide.
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    return DroitsUtilisateur{*permissions.valeur(),
                             profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt};
}

// The result has three states: an empty optional means the rights are not known yet, false means
// refused. Test for a value before reading it, or a loading user would be treated as a refused
// one.
std::optional<bool> permissionStock(Lecteur& l, const QString& action, const QString& module)
{
    const std::optional<DroitsUtilisateur> droits = droitsUtilisateur(l);
    if (!droits)
        return std::nullopt;
    return aLaPermission(action, module, droits->permissions, droits->typeCompte);
}

QLabel* texteAccesRestreint(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("— Accès restreint —"), parent);
    label->setObjectName(QStringLiteral("accesRestreint"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    appliquerStyleTexte(label, AppTextStyles::texteCourant());
    return label;
}

// The pointer must hold an exception, since rethrowing a null one is undefined. Rethrowing it here
// recovers the concrete type, so that a server function's error can supply its own text before the
// general handler takes the rest.
QString texteEchecOperation(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurFonctionServeur& e) {
        return QStringLiteral("Erreur : ") + e.texte();
    } catch (...) {
        return QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
}

// Filters the caller's list in place and returns items in the same order, so item i describes
// article i afterwards. An article "Riz" with code "123" is labelled "Riz (123)"; with a null or
// empty code it is just "Riz".
QList<SearchSelectItem> garderArticlesPhysiques(QList<ArticlesTableData>& articles)
{
    QList<SearchSelectItem> items;
    QList<ArticlesTableData> gardes;
    for (ArticlesTableData& a : articles) {
        if (a.type != QLatin1String("physique"))
            continue;
        const QString code = a.codeBarre.value_or(QString());
        items.append({a.id, code.isEmpty() ? a.nom : a.nom + QStringLiteral(" (") + code + QLatin1Char(')')});
        // The row is moved out last because the item above still reads its id and name.
        gardes.append(std::move(a));
    }
    articles = std::move(gardes);
    return items;
}

// An article with no bar code is skipped, even when the code searched for is empty.
std::optional<QString> articleDuCode(const QList<ArticlesTableData>& articles, const QString& code)
{
    for (const ArticlesTableData& a : articles)
        if (a.codeBarre && *a.codeBarre == code)
            return a.id;
    return std::nullopt;
}

// The screen must already contain its title bar, with a layout, because the lookup result is used
// without a check. Call this after the frame has been built.
BarcodeScanButton* ajouterScanBarre(QWidget* ecran)
{
    auto* barre = ecran->findChild<BarreApplication*>();
    auto* scan = new BarcodeScanButton(barre, QColor(CouleursApp::surface));
    scan->setObjectName(QStringLiteral("scanArticle"));
    barre->layout()->addWidget(scan);
    return scan;
}

QString dateSansZeros(const QDate& date)
{
    return date.toString(QStringLiteral("d/M/yyyy"));
}

CadreOperationStock cadreOperationStock(QWidget* ecran, const QString& titre)
{
    CadreOperationStock cadre;
    cadre.zone = ecranAvecBarre(ecran, titre);
    cadre.chargement = pageChargement(cadre.zone.contenu);
    // Stretch 1 gives the loading page or the notice the free height when it is shown. With just
    // the form visible, the final stretch takes the leftover space and keeps the form at the top.
    cadre.zone.colonne->addWidget(cadre.chargement, 1);
    cadre.restreint = texteAccesRestreint(cadre.zone.contenu);
    cadre.zone.colonne->addWidget(cadre.restreint, 1);
    cadre.formulaire = new QWidget(cadre.zone.contenu);
    cadre.colonne = new QVBoxLayout(cadre.formulaire);
    cadre.colonne->setContentsMargins(0, 0, 0, 0);
    cadre.colonne->setSpacing(12);
    cadre.zone.colonne->addWidget(cadre.formulaire);
    cadre.zone.colonne->addStretch(0);
    return cadre;
}

// A failure while sending is returned as an outcome with reussie false, so callers test that field
// instead of catching. The container is held by reference across the suspension and must outlive
// the task; the other arguments are copied or moved into the coroutine.
QCoro::Task<IssueOperation> envoyerOperation(EnvoiOperationStock envoi,
                                             Conteneur& conteneur,
                                             QString boutiqueId,
                                             Carte arguments,
                                             QString texteApplique)
{
    std::exception_ptr echec;
    EnvoiOperationStock::Resultat resultat = EnvoiOperationStock::Resultat::applique;
    try {
        QCoro::Task<EnvoiOperationStock::Resultat> tache =
            envoi.envoyer(conteneur, boutiqueId, std::move(arguments));
        resultat = co_await std::move(tache);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_return IssueOperation{false, texteEchecOperation(echec)};
    // A queued operation counts as a success too; only the text tells it apart from one already
    // applied.
    co_return IssueOperation{true,
                             resultat == EnvoiOperationStock::Resultat::enFile
                                 ? QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion.")
                                 : texteApplique};
}

// Takes one value from each stream, articles first, then locations, so later changes are not seen.
// Articles come back unfiltered, leaving garderArticlesPhysiques to narrow them. A failure in
// either read reaches the awaiting caller.
QCoro::Task<ArticlesEtEmplacements> lireArticlesEtEmplacements(Conteneur& conteneur, QString boutiqueId)
{
    const std::shared_ptr<ArticleRepository> articles = conteneur.lire(articleRepositoryProvider);
    const std::shared_ptr<EmplacementRepository> emplacements = conteneur.lire(emplacementRepositoryProvider);
    ArticlesEtEmplacements listes;
    QCoro::Task<QList<ArticlesTableData>> lectureArticles =
        articles->ecouterArticlesAdaptatif(boutiqueId).premier();
    listes.articles = co_await std::move(lectureArticles);
    QCoro::Task<QList<EmplacementsTableData>> lectureEmplacements =
        emplacements->ecouterEmplacementsAdaptatif(boutiqueId).premier();
    const QList<EmplacementsTableData> lieux = co_await std::move(lectureEmplacements);
    for (const EmplacementsTableData& e : lieux)
        if (e.statut == QLatin1String("actif"))
            listes.emplacements.append(e);
    co_return listes;
}

const QList<std::pair<QString, QString>>& modesPaiementAchat()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<std::pair<QString, QString>> modes{
        {QStringLiteral("liquide_caisse"), QStringLiteral("Liquide de caisse")},
        {QStringLiteral("virement_bancaire"), QStringLiteral("Virement bancaire")},
        {QStringLiteral("credit_fournisseur"), QStringLiteral("À crédit fournisseur")},
        {QStringLiteral("administration"), QStringLiteral("Administration")},
    };
    return modes;
}

std::optional<QString> emplacementPrefere(const QString& configStock)
{
    try {
        const Valeur config = depuisJsonTexte(configStock.toUtf8());
        // Either branch yields a temporary whose life the const reference extends. JSON that is
        // not a map gives a null value, which the text test below rejects, as it does a number or
        // an empty string.
        const Valeur& id =
            config.estCarte() ? config.carte().valeur(QStringLiteral("emplacement_prefere_id")) : Valeur();
        if (id.estTexte() && !id.versTexte().isEmpty())
            return id.versTexte();
    } catch (const Erreur&) {
    }
    return std::nullopt;
}

Abonnement suivreInventaire(Conteneur& conteneur,
                            const QString& boutiqueId,
                            const QString& inventaireId,
                            std::function<void(const std::optional<AppInventaire>&)> surInventaire)
{
    return conteneur.lire(inventaireRepositoryProvider)
        ->ecouterInventaires(boutiqueId)
        .ecouter([inventaireId, surInventaire](const QList<AppInventaire>& inventaires) {
            // Starts empty for each list, so an inventory that disappears is reported as none
            // rather than left at its last value. The callback runs for every list received, and
            // what it captures must stay valid while the subscription delivers.
            std::optional<AppInventaire> trouve;
            for (const AppInventaire& i : inventaires)
                if (i.id == inventaireId)
                    trouve.emplace(i);
            surInventaire(trouve);
        });
}

Abonnement suivreDepensesLiees(Conteneur& conteneur,
                               const QString& boutiqueId,
                               const QString& typeDocument,
                               const QString& documentId,
                               std::function<void(const QList<AppCharge>&)> surDepenses)
{
    return conteneur.lire(chargeRepositoryProvider)
        ->ecouterCharges(boutiqueId)
        .ecouter([typeDocument, documentId, surDepenses](const QList<AppCharge>& charges) {
            // Each snapshot yields the complete set of matches, not a difference, and an empty set
            // is passed on too. Type and id must both match, so an equal id under another document
            // type is left out.
            QList<AppCharge> liees;
            for (const AppCharge& c : charges)
                if (c.documentLieType == typeDocument && c.documentLieId == documentId)
                    liees.append(c);
            surDepenses(liees);
        });
}

// The list must have a vertical box layout, as the cast below is unchecked, and the total label
// must not be its direct child, or it would be deleted with the old rows.
void afficherDepensesLiees(QWidget* liste, QLabel* total, const QList<AppCharge>& depenses)
{
    double somme = 0;
    for (const AppCharge& c : depenses)
        somme += c.montantEnc.versReel();
    // The sum is formatted once, from the full amounts: two expenses of 0.5 give a total of 1,
    // however each row shows its own 0.5.
    total->setText(QStringLiteral("Total : ") + texteSansDecimales(somme));
    for (QWidget* w : liste->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so old rows remain children for a while. Clearing the
        // name keeps lookups by name from finding them, and hiding them frees their place in the
        // layout at once.
        w->setObjectName(QString());
        w->hide();
        w->deleteLater();
    }
    auto* colonne = static_cast<QVBoxLayout*>(liste->layout());
    if (depenses.isEmpty()) {
        auto* aucune = new QLabel(QStringLiteral("Aucune dépense associée."), liste);
        aucune->setObjectName(QStringLiteral("aucuneDepense"));
        aucune->setWordWrap(true);
        appliquerStyleTexte(aucune, AppTextStyles::texteCourant());
        colonne->addWidget(aucune);
        return;
    }
    for (const AppCharge& c : depenses) {
        auto* rangee = new QWidget(liste);
        rangee->setObjectName(QStringLiteral("ligneDepense"));
        auto* disposition = new QHBoxLayout(rangee);
        disposition->setContentsMargins(0, 0, 0, 0);
        // Stretch 1 lets the label take the spare width and pushes the amount to the end of the
        // row.
        disposition->addWidget(new QLabel(c.libelle, rangee), 1);
        disposition->addWidget(new QLabel(texteSansDecimales(c.montantEnc.versReel()), rangee));
        colonne->addWidget(rangee);
    }
}
