/*
 * Shows the active shop's financial targets as a list of cards, kept up to date by a subscription.
 * The reactive part calls lire, which sets the add button from the permission and hands the shop
 * to suivre; each list received goes into m_objectifs, and afficher builds a new body from it.
 * remplacerCorps is the one place where the body changes, be it the loading page, the empty text
 * or the cards. The text and colour helpers depend only on their arguments.
 */
#include "app/presentation/screens/money/objectifs_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/objectif_repository_provider.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/domain/finance/periode_objectif.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"

// Called from the creation form too, so a period reads the same on both screens.
QString ObjectifsListScreen::textePeriode(const QDate& debut, const QDate& fin)
{
    return dateSansZeros(debut) + QStringLiteral(" → ") + dateSansZeros(fin);
}

// A line is added only for a target that is set: with a turnover and no margin, the text has the
// period and the "CA visé" line.
QString ObjectifsListScreen::sousTitre(const AppObjectif& o)
{
    QString texte = textePeriode(o.dateDebut.date(), o.dateFin.date());
    if (o.objectifCaEnc)
        texte += QStringLiteral("\nCA visé : ") + texteSansDecimales(o.objectifCaEnc->versReel());
    if (o.objectifMargeEnc)
        texte += QStringLiteral("\nMarge visée : ") + texteSansDecimales(o.objectifMargeEnc->versReel());
    return texte;
}

QString ObjectifsListScreen::libelleStatut(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return QStringLiteral("En cours");
    if (statut == QLatin1String("atteint"))
        return QStringLiteral("Atteint");
    if (statut == QLatin1String("manque"))
        return QStringLiteral("Manqué");
    if (statut == QLatin1String("expire"))
        return QStringLiteral("Expiré");
    // An unknown status is shown as received rather than hidden; couleurStatut gives it the
    // default dark colour.
    return statut;
}

// Values are 0xAARRGGBB, with FF for full opacity. "expire" has no case of its own and takes the
// final colour, like unknown statuses.
QRgb ObjectifsListScreen::couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return 0xFF1E3A8A;
    if (statut == QLatin1String("atteint"))
        return 0xFF16A34A;
    if (statut == QLatin1String("manque"))
        return 0xFFDC2626;
    return 0xFF111827;
}

ObjectifsListScreen::ObjectifsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("objectifsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Objectifs financiers"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter =
        boutonAjoutFlottant(QStringLiteral("boutonNouvelObjectif"), QStringLiteral("Nouvel objectif"), this);
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/objectifs/nouveau"));
    });
    // Hidden until lire has established that there is a shop and that the permission is granted.
    m_ajouter->hide();
    // Registered last, since lire uses m_ajouter and m_zoneCorps.
    partie([this](Lecteur& l) { lire(l); });
}

ObjectifsListScreen::~ObjectifsListScreen() = default;

// The button is a child of the screen but in no layout, so it has to be placed again at each
// change of size.
void ObjectifsListScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

void ObjectifsListScreen::lire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<bool> definir =
        permissionStock(l, QStringLiteral("definir_objectifs"), QStringLiteral("finance"));
    // A permission that is not known yet counts as refused, so the button does not appear and then
    // vanish.
    m_ajouter->setVisible(boutique && definir.value_or(false));
    m_ajouter->raise();
    if (!boutique) {
        // Forgetting the followed shop matters as much as cancelling: otherwise suivre would take
        // the same shop, coming back, as already followed and would not subscribe again.
        m_abonnement.annuler();
        m_boutiqueSuivie.reset();
        remplacerCorps(pageChargement(this));
        return;
    }
    suivre(*boutique);
}

void ObjectifsListScreen::suivre(const QString& boutiqueId)
{
    // lire also depends on the permission, so it can run again for the same shop; the current
    // subscription and list are then kept.
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    // Removes the previous shop's targets at once, so they do not stay on screen until the new
    // shop's first list arrives.
    m_objectifs.clear();
    afficher();
    // The callbacks hold this guarded pointer instead of this, so a call made after the screen is
    // gone does nothing.
    QPointer<ObjectifsListScreen> moi(this);
    m_abonnement = conteneur()
                       .lire(objectifRepositoryProvider)
                       ->ecouterObjectifs(boutiqueId)
                       .ecouter(
                           [moi](const QList<AppObjectif>& objectifs) {
                               if (!moi)
                                   return;
                               moi->m_objectifs = objectifs;
                               moi->afficher();
                           },
                           [moi](std::exception_ptr) {
                               if (!moi)
                                   return;
                               // On a stream error the old list is dropped, and the screen shows
                               // the same text as for a shop without targets.
                               moi->m_objectifs.clear();
                               moi->afficher();
                           });
}

// The old body is hidden at once, so that two bodies are not seen together, but deleted later by
// the event loop, as one of its widgets may still be handling an event. m_corps must hold the
// current body for the next replacement.
void ObjectifsListScreen::remplacerCorps(QWidget* corps)
{
    if (m_corps) {
        m_corps->hide();
        m_corps->deleteLater();
    }
    m_corps = corps;
    m_zoneCorps->addWidget(corps, 1);
    // A newly created child is stacked above its siblings, so the floating button has to be raised
    // over the new body.
    m_ajouter->raise();
}

// Rebuilds the whole body from m_objectifs each time, without reusing the cards already shown.
void ObjectifsListScreen::afficher()
{
    if (m_objectifs.isEmpty()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Aucun objectif défini."),
                                        QStringLiteral("aucunObjectif"), this));
        return;
    }
    ColonneDefilante liste = colonneDefilante(this, 16, 8);
    for (const AppObjectif& o : m_objectifs)
        liste.colonne->addWidget(carte(o, liste.contenu));
    // Takes the remaining height, so that a few cards stay at the top instead of spreading out.
    liste.colonne->addStretch(1);
    remplacerCorps(liste.zone);
}

// Each card opens "/finance", whichever target it shows; the target's id serves only as the
// accessible name.
QWidget* ObjectifsListScreen::carte(const AppObjectif& objectif, QWidget* parent)
{
    auto* carte = new CarteCliquable(
        [this] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/finance")); }, parent);
    carte->setObjectName(QStringLiteral("carteObjectif"));
    carte->setAccessibleName(objectif.id);
    // The selector limits the background and rounded corners to the card itself; a bare rule would
    // also reach its labels.
    carte->setStyleSheet(QStringLiteral("QFrame#carteObjectif { background: white; border-radius: 12px; }"));
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 12, 16, 12);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(libelleTypePeriode(objectif.periodeType), QStringLiteral("titreObjectif"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
    textes->addWidget(texteEcran(sousTitre(objectif), QStringLiteral("sousTitreObjectif"),
                                 AppTextStyles::texteLeger(), carte));
    rangee->addLayout(textes, 1);
    const QColor couleur(couleurStatut(objectif.statut));
    auto* badge = new QLabel(libelleStatut(objectif.statut), carte);
    badge->setObjectName(QStringLiteral("badgeObjectif"));
    // Lets clicks on the badge pass through to the card beneath.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setProperty("couleur", couleur.name());
    // Text in full colour on a 10% tint of it. For "atteint", 0xFF16A34A gives #16a34a and
    // rgba(22, 163, 74, 0.1).
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: rgba(%2, %3, %4, 0.1); border-radius: 6px; padding: 2px 8px;"
                       " font-size: 10px;")
            .arg(couleur.name())
            .arg(couleur.red())
            .arg(couleur.green())
            .arg(couleur.blue()));
    rangee->addWidget(badge, 0, Qt::AlignVCenter);
    return carte;
}
