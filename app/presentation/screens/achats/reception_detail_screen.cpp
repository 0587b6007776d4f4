/*
 * Displays one reception it was given and lets the user attach an existing treasury outflow to it.
 * Two inputs arrive independently, the names loaded by _chargerDonnees() and the price permission
 * watched by the observed part; both end in afficher(), which keeps the loading page up until it
 * has the two. The fixed part of the page is then built once, while the line boxes are rebuilt at
 * each call. Linking is a separate coroutine that reads the candidates, waits for a dialog, and
 * reports success in a message bar or failure in the error line.
 */
#include "app/presentation/screens/achats/reception_detail_screen.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/tresorerie_repository_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/repositories/money/tresorerie_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/achats/receptions_list_screen.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/achats/dialogue_lier_sortie.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{
QString dateCourte(const QDateTime& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The style sheet selects by object name, so the white background and border stay on the box and
// do not spread to the labels inside. The name must therefore be set and be usable as an
// identifier in a selector.
QWidget* boite(const QString& nom, QWidget* parent)
{
    auto* b = new QWidget(parent);
    b->setObjectName(nom);
    // Makes a plain QWidget paint the background and border that its style sheet gives it.
    b->setAttribute(Qt::WA_StyledBackground);
    b->setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid #E5E7EB; border-radius: 12px; }")
            .arg(nom));
    auto* colonne = new QVBoxLayout(b);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);
    return b;
}

// Needs a widget that already has a layout, such as one returned by boite().
void ajouterLigne(QWidget* b, const QString& texte, const QString& nom, const StyleTexte& style)
{
    b->layout()->addWidget(texteEcran(texte, nom, style, b));
}

// Fixed notation with two decimals and a dot, whatever the system locale: 12.5 becomes "12.50" and
// 3 becomes "3.00".
QString deuxDecimales(const Nombre& n)
{
    return QString::number(n.versReel(), 'f', 2);
}
} // namespace

ReceptionDetailScreen::ReceptionDetailScreen(Conteneur& conteneur, AppReception reception, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_reception(std::move(reception))
{
    setObjectName(QStringLiteral("receptionDetailScreen"));
    AppTheme::fondEcran(*this);
    // The frame's widgets are stored before the observed part is registered, because afficher()
    // dereferences both pages.
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Détail de la réception"));
    m_pageChargement = cadre.chargement;
    cadre.restreint->hide();
    m_contenu = cadre.formulaire;
    m_contenu->hide();
    // The permission stays nullopt until it is known. A later change comes through here again, and
    // the redraw adds or removes the price on every line.
    partie([this](Lecteur& l) {
        m_permisPrix = permissionStock(l, QStringLiteral("voir_prix_achat_prp"));
        afficher();
    });
    lancerDetache(_chargerDonnees(), this);
}

ReceptionDetailScreen::~ReceptionDetailScreen() = default;

// Reads suppliers, articles and locations once, in that order, to turn the ids of the reception
// into names. It takes the first value of each stream and does not follow later changes.
QCoro::Task<> ReceptionDetailScreen::_chargerDonnees()
{
    // Taken before the first await, so that the reads between two awaits go through the container
    // and not through a screen that may have been destroyed meanwhile.
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<ReceptionDetailScreen> moi(this);
    QList<AppFournisseur> fournisseurs;
    QList<AppArticle> articles;
    QList<AppEmplacement> emplacements;
    // One try covers the three reads, so a failure also skips those after it. If the articles
    // fail, the supplier name is still found, but lines show "Article inconnu" and "Emplacement
    // inconnu".
    try {
        QCoro::Task<QList<AppFournisseur>> lectureFournisseurs =
            c.lire(fournisseurRepositoryProvider)->ecouterFournisseurs(*boutique).premier();
        fournisseurs = co_await std::move(lectureFournisseurs);
        QCoro::Task<QList<AppArticle>> lectureArticles =
            c.lire(articleRepositoryProvider)->ecouterArticles(*boutique).premier();
        articles = co_await std::move(lectureArticles);
        QCoro::Task<QList<AppEmplacement>> lectureEmplacements =
            c.lire(emplacementRepositoryProvider)->ecouterEmplacements(*boutique).premier();
        emplacements = co_await std::move(lectureEmplacements);
    } catch (...) {
        // What could not be read shows as unknown.
    }
    // The screen can be closed during any of the awaits; from here on members are written, so its
    // existence is checked first.
    if (!moi)
        co_return;
    // The names must be in place before afficher(): the supplier label is written only when the
    // page is first built and is not refreshed later.
    m_nomFournisseur = ReceptionsListScreen::nomFournisseur(fournisseurs, m_reception.fournisseurId)
                           .value_or(QStringLiteral("Inconnu"));
    for (const AppArticle& a : articles)
        m_nomsArticles.insert(a.id, a.infosGenerales.nom);
    for (const AppEmplacement& e : emplacements)
        m_libellesEmplacements.insert(e.id, libelleEmplacement(e.site, e.warehouse, e.locationNum));
    m_chargement = false;
    afficher();
}

// Can be called at any time and any number of times; while one of the two inputs is missing it
// only switches to the loading page.
void ReceptionDetailScreen::afficher()
{
    const bool pret = !m_chargement && m_permisPrix.has_value();
    m_pageChargement->setVisible(!pret);
    m_contenu->setVisible(pret);
    if (!pret)
        return;
    // m_lignes doubles as the mark that the fixed part exists. Without this test, each permission
    // change would add a second set of titles, boxes and buttons.
    if (!m_lignes) {
        // The cast is unchecked and relies on the frame's form having a QVBoxLayout; the alignment
        // overload of addWidget used below for the indicator needs that type.
        auto* colonne = static_cast<QVBoxLayout*>(m_contenu->layout());
        colonne->addWidget(texteEcran(QStringLiteral("Informations générales"),
                                      QStringLiteral("titreInformations"), AppTextStyles::sousTitre(),
                                      m_contenu));
        QWidget* infos = boite(QStringLiteral("informationsGenerales"), m_contenu);
        const StyleTexte courant = AppTextStyles::texteCourant();
        ajouterLigne(infos, QStringLiteral("Fournisseur : ") + m_nomFournisseur,
                     QStringLiteral("fournisseur"), courant);
        ajouterLigne(infos,
                     QStringLiteral("Date : ") + (m_reception.dateReception
                                                      ? dateCourte(*m_reception.dateReception)
                                                      : QStringLiteral("Inconnue")),
                     QStringLiteral("date"), courant);
        ajouterLigne(infos,
                     QStringLiteral("N° bon de livraison : ") +
                         m_reception.numeroBonLivraisonFournisseur.value_or(QStringLiteral("Non renseigné")),
                     QStringLiteral("numeroBl"), courant);
        colonne->addWidget(infos);
        m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, m_contenu);
        colonne->addWidget(m_erreur);
        m_lier = new SecondaryButton(
            QStringLiteral("Lier une sortie de trésorerie existante"),
            [this] { lancerDetache(_ouvrirDialogueLiaison(), this); }, m_contenu);
        m_lier->setObjectName(QStringLiteral("boutonLierSortie"));
        m_lier->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)));
        colonne->addWidget(m_lier);
        m_progressionLiaison = indicateurProgression(m_contenu, QStringLiteral("progressionLiaison"));
        m_progressionLiaison->hide();
        colonne->addWidget(m_progressionLiaison, 0, Qt::AlignHCenter);
        colonne->addWidget(texteEcran(QStringLiteral("Lignes reçues"), QStringLiteral("titreLignes"),
                                      AppTextStyles::sousTitre(), m_contenu));
        m_lignes = new QWidget(m_contenu);
        new QVBoxLayout(m_lignes);
        m_lignes->layout()->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(m_lignes);
    }
    // deleteLater() acts only once control is back in the event loop, so old boxes live on beside
    // the new ones for a while. Clearing the name keeps a search for "ligneRecue" from finding
    // them, and hiding them takes them out of the layout at once. Only direct children are
    // searched, as each box is added straight to m_lignes.
    for (QWidget* ancienne :
         m_lignes->findChildren<QWidget*>(QStringLiteral("ligneRecue"), Qt::FindDirectChildrenOnly)) {
        ancienne->setObjectName(QString());
        ancienne->hide();
        ancienne->deleteLater();
    }
    for (const AppLigneReception& ligne : m_reception.lignes)
        m_lignes->layout()->addWidget(boiteLigne(ligne, m_lignes));
}

// Builds the box for one line from the loaded names and the current permission. Lot, expiry,
// serial number and direct charges get a row only when the line has them, whereas an unknown
// article or location still gets a row with a fallback text.
QWidget* ReceptionDetailScreen::boiteLigne(const AppLigneReception& ligne, QWidget* parent) const
{
    QWidget* b = boite(QStringLiteral("ligneRecue"), parent);
    const StyleTexte courant = AppTextStyles::texteCourant();
    const StyleTexte leger = AppTextStyles::texteLeger();
    ajouterLigne(b, m_nomsArticles.value(ligne.articleId, QStringLiteral("Article inconnu")),
                 QStringLiteral("nomArticle"), courant.avecGraisse(QFont::Bold));
    ajouterLigne(b, QStringLiteral("Quantité reçue : ") + ligne.quantiteRecue.texte(),
                 QStringLiteral("quantiteRecue"), courant);
    // An undecided permission counts as refused, so the price never appears by default.
    if (m_permisPrix.value_or(false))
        ajouterLigne(b, QStringLiteral("Prix d'achat réel : ") + deuxDecimales(ligne.prixAchatReelEnc),
                     QStringLiteral("prixReel"), courant);
    ajouterLigne(b,
                 QStringLiteral("Emplacement : ") +
                     m_libellesEmplacements.value(ligne.emplacementId, QStringLiteral("Emplacement inconnu")),
                 QStringLiteral("emplacement"), courant);
    if (ligne.numLot)
        ajouterLigne(b, QStringLiteral("Numéro de lot : ") + *ligne.numLot, QStringLiteral("numLot"), leger);
    if (ligne.dateExpiration)
        ajouterLigne(b, QStringLiteral("Péremption : ") + dateCourte(*ligne.dateExpiration),
                     QStringLiteral("peremption"), leger);
    if (ligne.numSerie)
        ajouterLigne(b, QStringLiteral("Numéro de série : ") + *ligne.numSerie, QStringLiteral("numSerie"),
                     leger);
    if (ligne.chargesDirectesTotalesEnc)
        ajouterLigne(b,
                     QStringLiteral("Charges directes : ") + deuxDecimales(*ligne.chargesDirectesTotalesEnc),
                     QStringLiteral("chargesDirectes"), leger);
    return b;
}

// Swaps the button and the indicator together with the flag. Both widgets are created in
// afficher(), so this may be called only after the page has been built.
void ReceptionDetailScreen::definirLiaison(bool enCours)
{
    m_liaison = enCours;
    m_lier->setVisible(!enCours);
    m_progressionLiaison->setVisible(enCours);
}

// Runs in three waits: reading the outflows not yet linked, the dialog, then the link itself.
// After each one the screen may be gone, hence the repeated test of moi before any member is used.
QCoro::Task<> ReceptionDetailScreen::_ouvrirDialogueLiaison()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<ReceptionDetailScreen> moi(this);
    const std::shared_ptr<TresorerieRepository> tresorerie = c.lire(tresorerieRepositoryProvider);
    QList<AppMouvementTresorerie> sorties;
    // The exception is kept rather than shown inside the catch, so that the test of moi comes
    // before m_erreur is touched.
    std::exception_ptr echec;
    try {
        QCoro::Task<QList<AppMouvementTresorerie>> lecture =
            tresorerie->ecouterSortiesNonLiees(*boutique).premier();
        sorties = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
        co_return;
    }
    if (sorties.isEmpty()) {
        afficherMessage(this, QStringLiteral("Aucune sortie de trésorerie non liée disponible."),
                        BarreMessage::Genre::Info, 4000);
        co_return;
    }
    // The dialog is a child of this screen and is destroyed with it, so it is held by a QPointer
    // and tested along with moi after the wait.
    QPointer<DialogueLierSortie> dialogue = new DialogueLierSortie(std::move(sorties), this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The choice is copied out before the dialog is released.
    const std::optional<AppMouvementTresorerie> choisie = dialogue->sortieChoisie();
    dialogue->deleteLater();
    // The button is hidden only once a link starts, so another run of this coroutine may have
    // reached that point while this dialog was open; m_liaison makes this one stop instead of
    // linking twice at the same time.
    if (reponse != QDialog::Accepted || !choisie || m_liaison)
        co_return;
    definirLiaison(true);
    // Removes the message of an earlier attempt, which would otherwise stay visible beside a
    // success.
    definirMessage(m_erreur, std::nullopt);
    try {
        QCoro::Task<> lien = tresorerie->lierSortieAReception(*boutique, choisie->id, m_reception.id);
        co_await std::move(lien);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        // Rethrown only to sort it by type: a server function error shows its own text, and
        // anything else goes through texteEchecOperation.
        try {
            std::rethrow_exception(echec);
        } catch (const ErreurFonctionServeur& e) {
            definirMessage(m_erreur, e.texte());
        } catch (...) {
            definirMessage(m_erreur, texteEchecOperation(std::current_exception()));
        }
    } else {
        afficherMessage(this, QStringLiteral("Sortie de trésorerie liée avec succès."),
                        BarreMessage::Genre::Succes, 4000);
    }
    // Runs after success and after failure alike, so the button comes back and another attempt or
    // another link is possible.
    definirLiaison(false);
}
