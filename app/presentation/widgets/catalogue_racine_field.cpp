/*
 * Shows the chosen activity sector in a clickable box and lets the user pick another through a
 * search dialog. The list and the chosen id arrive separately and in either order, as each setter
 * refreshes the box from both. A click starts a detached coroutine that opens the dialog, waits
 * for it to finish and emits the picked id. The field does not store that id itself: the box
 * changes only when the caller passes it back through definirSecteurId.
 */
#include "app/presentation/widgets/catalogue_racine_field.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/app_text_styles.h"
#include "app/core/theme/couleurs_app.h"
#include "app/presentation/widgets/dialogue_recherche.h"
#include "app/presentation/widgets/icones_app.h"
#include "app/presentation/widgets/libelle_champ.h"
#include "platform/state/tache_detachee.h"

using CouleursApp::nomCss;

namespace
{

// Keeps the order of the list. Inactive sectors are left out of the dialog only; the box can still
// name one.
QList<SearchSelectItem> secteursActifs(const QList<AppSecteurActivite>& secteurs)
{
    QList<SearchSelectItem> actifs;
    for (const AppSecteurActivite& secteur : secteurs) {
        if (secteur.actif)
            actifs.append(SearchSelectItem{secteur.id, secteur.nom});
    }
    return actifs;
}

} // namespace

CatalogueRacineField::CatalogueRacineField(const QString& libelle, const QString& indication, QWidget* parent)
    : QWidget(parent)
    , m_indication(indication)
{
    QLabel* titre = nullptr;
    auto* disposition = dispositionChamp(this, libelle, &titre);

    m_boite = new QPushButton(this);
    m_boite->setObjectName(QStringLiteral("boite"));
    // Push buttons in a QDialog are auto-default, so without this the Enter key could open the
    // picker from another input of the form.
    m_boite->setAutoDefault(false);
    m_boite->setCursor(Qt::PointingHandCursor);
    // The focused border is one pixel thicker and the padding one pixel smaller (1 + 10 = 2 + 9),
    // so the box does not shift when it gains the focus.
    m_boite->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 10px 12px; text-align: left; }"
                       "QPushButton:focus { border: 2px solid %3; padding: 9px 11px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(nomCss(CouleursApp::surface), nomCss(CouleursApp::fond), nomCss(CouleursApp::primaire)));
    auto* contenu = new QHBoxLayout(m_boite);
    contenu->setContentsMargins(12, 10, 12, 10);
    m_texte = new QLabel(m_boite);
    m_texte->setObjectName(QStringLiteral("texteSelection"));
    // Mouse events pass through the label to the button under it, so the whole box reacts as one.
    m_texte->setAttribute(Qt::WA_TransparentForMouseEvents);
    contenu->addWidget(m_texte, 1);
    auto* fleche = new QLabel(m_boite);
    fleche->setPixmap(
        iconeApp(QStringLiteral("fleche_bas"), QColor(CouleursApp::texteEstompe)).pixmap(20, 20));
    fleche->setAttribute(Qt::WA_TransparentForMouseEvents);
    contenu->addWidget(fleche);
    // A push button computes its size hint from its own text and icon, not from a layout placed
    // inside it. The minimum leaves room for the arrow and margins: 10 + 20 + 10 = 40.
    m_boite->setMinimumHeight(44);
    disposition->addWidget(m_boite);

    connect(m_boite, &QPushButton::clicked, this, [this] {
        // The pointer is set while a dialog is open, so a second click does not open another one.
        if (!m_dialogue)
            lancerDetache(ouvrirDialogue(), this);
    });
    mettreAJourBoite();
}

void CatalogueRacineField::definirSecteurs(QList<AppSecteurActivite> secteurs)
{
    m_secteurs = std::move(secteurs);
    mettreAJourBoite();
}

void CatalogueRacineField::definirSecteurId(const std::optional<QString>& id)
{
    m_secteurId = id;
    mettreAJourBoite();
}

QString CatalogueRacineField::texteAffiche() const
{
    return m_texte->text();
}

void CatalogueRacineField::mettreAJourBoite()
{
    const AppSecteurActivite* choisi = nullptr;
    for (const AppSecteurActivite& secteur : m_secteurs) {
        // The whole list is searched, so a sector that has since become inactive keeps its name
        // here. No id, or an id absent from the list, falls back to the hint.
        if (m_secteurId && secteur.id == *m_secteurId) {
            choisi = &secteur;
            break;
        }
    }
    m_texte->setText(choisi ? choisi->nom : m_indication);
    appliquerStyleTexte(
        m_texte, choisi ? AppTextStyles::texteCourant()
                        : AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::texteEstompe)));
}

// The dialog works on the sectors that were active when it opened; a later definirSecteurs does
// not reach it.
QCoro::Task<> CatalogueRacineField::ouvrirDialogue()
{
    QPointer<CatalogueRacineField> moi(this);
    QPointer<DialogueRecherche> dialogue =
        new DialogueRecherche(secteursActifs(m_secteurs), DialogueRecherche::Creation(), QString(), this);
    m_dialogue = dialogue;
    dialogue->open();
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    // The field or the dialog may have been destroyed during the wait, so both are checked before
    // any member is touched.
    if (!moi || !dialogue)
        co_return;
    const std::optional<QString> id = dialogue->idChoisi();
    // Cleared at once because deleteLater leaves the dialog alive until the event loop runs, and a
    // click in between must be able to open a new one.
    m_dialogue.clear();
    dialogue->deleteLater();
    // The emission comes last: a slot may delete this field, and nothing of it is used afterwards.
    if (resultat == QDialog::Accepted && id)
        emit secteurChoisi(*id);
}
