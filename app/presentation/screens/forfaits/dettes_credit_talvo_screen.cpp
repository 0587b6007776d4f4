/*
 * Lists the credit debts for a super-administrator, with a name search and a status filter, each
 * card leading to its debt's page. Two stacks are nested: the outer one shows a wait, a message or
 * the content, and inside the content the inner one shows a wait, a message or the list. The
 * observed part checks the profile, stores the state of the debts in m_dettes and calls
 * afficherListe. The search field and the chips call that same method, which filters again from
 * m_dettes without a new read.
 */
#include "app/presentation/screens/forfaits/dettes_credit_talvo_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

} // namespace

DettesCreditTalvoScreen::DettesCreditTalvoScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("dettesCreditTalvoScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Dettes de Crédit Talvo"), this));
    // The pages are chosen by number, so the order of the additions matters: 0 is the wait, 1 the
    // message, 2 the content.
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatDettes"), this);
    m_pages->addWidget(m_etat);
    // Built before the observed part is registered, since that part calls afficherListe, which
    // uses the widgets created here.
    m_pages->addWidget(construireContenu());

    partie([this](Lecteur& l) {
        const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
        if (profil.aErreur()) {
            m_etat->setText(QStringLiteral("Erreur : ") + texteErreur(profil.exception()));
            m_pages->setCurrentIndex(1);
            return;
        }
        // Only a profile not yet known shows the wait; a reload that still holds one leaves the
        // content in view.
        if (profil.enChargement() && !profil.aDonnee()) {
            m_pages->setCurrentIndex(0);
            return;
        }
        const std::optional<AppUserProfile> p = profilCourant(profil);
        // The debts are watched only past this test, so an absent profile or another type of
        // account does not start their reading.
        if (!p || p->typeCompte != AppTypeCompte::supraAdmin) {
            m_etat->setText(QStringLiteral("— Accès restreint —"));
            m_pages->setCurrentIndex(1);
            return;
        }
        // Kept in a member because the filters change between two runs of this part. A wait or a
        // failure of the debts is not handled here: afficherListe shows it in the inner stack, so
        // the search and the chips stay in place.
        m_dettes = l.watch(dettesCreditTalvoProvider);
        m_pages->setCurrentIndex(2);
        afficherListe();
    });
}

// Creates the filters and the inner stack, then applies the initial filter. The order counts: the
// last call runs afficherListe, which needs the field, the model and all the inner pages.
QWidget* DettesCreditTalvoScreen::construireContenu()
{
    auto* contenu = new QWidget(this);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 12, 0, 0);
    auto* filtres = new QVBoxLayout;
    filtres->setContentsMargins(16, 0, 16, 0);
    m_recherche = champTexte(QStringLiteral("recherche"), QStringLiteral("Rechercher"),
                             QStringLiteral("Nom de l'acteur..."), {}, contenu);
    // textChanged also fires when code sets the text, so emptying the field from code filters the
    // list again just as typing does.
    connect(m_recherche->saisie(), &QLineEdit::textChanged, this, [this] { afficherListe(); });
    filtres->addWidget(m_recherche);
    auto* puces = new QHBoxLayout;
    m_toutes = new PuceChoix(QStringLiteral("Toutes"), QStringLiteral("filtreToutes"), contenu);
    m_ouvertes = new PuceChoix(QStringLiteral("Ouvertes"), QStringLiteral("filtreOuvertes"), contenu);
    m_soldees = new PuceChoix(QStringLiteral("Soldées"), QStringLiteral("filtreSoldees"), contenu);
    connect(m_toutes, &QPushButton::clicked, this, [this] { choisirStatut(std::nullopt); });
    // The word must match the debts' statut field exactly, as afficherListe compares the two as
    // they are; choisirStatut tests the same word to check the chip.
    connect(m_ouvertes, &QPushButton::clicked, this, [this] { choisirStatut(QStringLiteral("ouverte")); });
    connect(m_soldees, &QPushButton::clicked, this, [this] { choisirStatut(QStringLiteral("soldee")); });
    for (PuceChoix* p : {m_toutes, m_ouvertes, m_soldees})
        puces->addWidget(p);
    puces->addStretch(1);
    filtres->addLayout(puces);
    colonne->addLayout(filtres);

    // Same rule as the outer stack: 0 is the wait, 1 the message, 2 the list, and afficherListe
    // relies on these numbers.
    m_pagesListe = new QStackedLayout;
    colonne->addLayout(m_pagesListe, 1);
    m_pagesListe->addWidget(pageChargement(contenu));
    m_etatListe = texteCentreEcran(QString(), QStringLiteral("etatListe"), contenu);
    m_pagesListe->addWidget(m_etatListe);
    // The first function gives a row its identity, the debt's id. The second answers an empty
    // QVariant to everything, because the cards take their content from ligne() in the function
    // given to the list below.
    m_modele =
        new ModeleListe<AppDetteCreditTalvo>([](const AppDetteCreditTalvo& d) { return d.id; },
                                             [](const AppDetteCreditTalvo&, int) { return QVariant(); });
    auto* liste = new VueListeCartes(contenu, [this](const QModelIndex& index, QWidget* parent) -> QWidget* {
        return carte(m_modele->ligne(index.row()), parent);
    });
    liste->setObjectName(QStringLiteral("listeDettes"));
    // The model is created without a parent; giving it the list as parent makes Qt delete it with
    // the list, so m_modele must not be deleted by hand.
    m_modele->setParent(liste);
    liste->setModel(m_modele);
    m_pagesListe->addWidget(liste);
    choisirStatut(std::nullopt);
    return contenu;
}

void DettesCreditTalvoScreen::choisirStatut(const std::optional<QString>& statut)
{
    m_statut = statut;
    // All three chips are set each time, so exactly one ends up checked, even when the click was
    // on the chip already chosen. An empty optional equals no string, so std::nullopt checks
    // "Toutes" alone.
    m_toutes->setChecked(!statut);
    m_ouvertes->setChecked(statut == QStringLiteral("ouverte"));
    m_soldees->setChecked(statut == QStringLiteral("soldee"));
    afficherListe();
}

void DettesCreditTalvoScreen::afficherListe()
{
    // Tested before the data, so a failure takes the place of the list even if the state still
    // holds debts read earlier.
    if (m_dettes.aErreur()) {
        m_etatListe->setText(QStringLiteral("Erreur : ") + texteErreur(m_dettes.exception()));
        m_etatListe->setStyleSheet(QStringLiteral("color: #DC2626;"));
        m_pagesListe->setCurrentIndex(1);
        return;
    }
    if (!m_dettes.aDonnee()) {
        m_pagesListe->setCurrentIndex(0);
        return;
    }
    // Both sides are lowered, so the search ignores case; the text is not trimmed, so a space
    // typed counts as part of it.
    const QString recherche = m_recherche->texte().toLower();
    QList<AppDetteCreditTalvo> retenues;
    for (const AppDetteCreditTalvo& d : *m_dettes.valeur()) {
        // A debt must pass both filters. With "soldee" chosen and "KAR" typed, a settled debt of
        // "Dakar Net" stays, since "dakar net" contains "kar", while an open debt of the same
        // actor is dropped here.
        if (m_statut && d.statut != *m_statut)
            continue;
        if (!recherche.isEmpty() && !d.acteurNom.toLower().contains(recherche))
            continue;
        retenues.append(d);
    }
    // Replaced even when nothing is left, so the model does not keep the cards of the former
    // filter behind the message.
    m_modele->remplacer(retenues);
    if (retenues.isEmpty()) {
        m_etatListe->setText(QStringLiteral("Aucune dette."));
        // The same label serves for failures, which colour it red; without this reset "Aucune
        // dette." would stay red after a failure.
        m_etatListe->setStyleSheet(QString());
        m_pagesListe->setCurrentIndex(1);
        return;
    }
    m_pagesListe->setCurrentIndex(2);
}

QWidget* DettesCreditTalvoScreen::carte(const AppDetteCreditTalvo& d, QWidget* parent)
{
    // The click comes long after this call, when the list may have been filtered again and d be
    // gone, so the handler captures its own copy of the id.
    const QString id = d.id;
    auto* carte = new CarteCliquable(
        [this, id] {
            // The id ends the path as it is: "d42" opens "/admin/dettes-credit-talvo/d42".
            conteneur().lire(appRouterProvider)->push(QStringLiteral("/admin/dettes-credit-talvo/") + id);
        },
        parent);
    carte->setObjectName(QStringLiteral("carteDette"));
    carte->setAccessibleName(id);
    carte->setCursor(Qt::PointingHandCursor);
    // The selector carries the object name set above, so the two must change together; it also
    // keeps the white background and the round corners off other frames inside the card.
    carte->setStyleSheet(QStringLiteral("QFrame#carteDette { background: white; border-radius: 12px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    auto* entete = new QHBoxLayout;
    // The stretch of 1 gives the title all the spare width, which pushes the status badge to the
    // right edge.
    entete->addWidget(texteEcran(d.nomAffiche(), QStringLiteral("titreDette"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte),
                      1);
    entete->addWidget(badgeStatutDette(d.estOuverte(), carte));
    colonne->addLayout(entete);
    ajouterLigneTexte(colonne,
                      QStringLiteral("Crédit Talvo remis : ") + formaterMontantEntier(d.creditsTalvoEnc),
                      QStringLiteral("credits"));
    ajouterLigneTexte(colonne,
                      QStringLiteral("Montant dû : ") + formaterMontantEntier(d.montantFcfaEnc) + fcfa,
                      QStringLiteral("montant"));
    ajouterLigneTexte(colonne,
                      QStringLiteral("Reste à payer : ") + formaterMontantEntier(d.resteFcfaEnc) + fcfa,
                      QStringLiteral("reste"));
    ajouterLigneTexte(colonne, QStringLiteral("Motif : ") + libelleMotifDette(d.motif),
                      QStringLiteral("motif"));
    ajouterLigneTexte(colonne, QStringLiteral("Date : ") + formaterDateHeure(d.dateCreation),
                      QStringLiteral("date"));
    // The labels let the mouse through, so a press on a text reaches the card beneath and opens
    // the debt. The loop stays after the last line is added, because findChildren sees only the
    // labels that exist by then.
    for (QLabel* l : carte->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return carte;
}
