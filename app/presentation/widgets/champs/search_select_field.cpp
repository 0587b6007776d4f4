/*
 * Draws the picker's box and runs its search dialog as a coroutine. The setters for items,
 * selected id and placeholder each store their value and redraw the box, so the caller may use
 * them in whichever order suits it. A click starts the virtual ouvrirDialogue, which waits for the
 * dialog to finish and then emits the chosen id. The selection is not changed there: the box keeps
 * its text until the caller hands the id back through definirIdSelectionne.
 */
#include "app/presentation/widgets/champs/search_select_field.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/libelle_champ.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/tache_detachee.h"

using CouleursApp::nomCss;

SearchSelectField::SearchSelectField(const QString& libelle, QWidget* parent)
    : SearchSelectField(libelle, QStringLiteral("recherche"), parent)
{
}

SearchSelectField::SearchSelectField(const QString& libelle, const QString& icone, QWidget* parent)
    : QWidget(parent)
{
    auto* disposition = dispositionChamp(this, libelle, &m_titre);

    m_boite = new QPushButton(this);
    m_boite->setObjectName(QStringLiteral("boite"));
    m_boite->setAutoDefault(false);
    m_boite->setCursor(Qt::PointingHandCursor);
    // The focused border is one pixel thicker and its padding one pixel smaller (2 + 9 against 1 +
    // 10 vertically), so border and padding together keep the same size when the focus comes and
    // goes.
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
    // The label covers part of the button; without this attribute a click on the text would not
    // reach the button underneath.
    m_texte->setAttribute(Qt::WA_TransparentForMouseEvents);
    contenu->addWidget(m_texte, 1);
    auto* symbole = new QLabel(m_boite);
    symbole->setPixmap(iconeApp(icone, QColor(CouleursApp::texteEstompe)).pixmap(20, 20));
    symbole->setAttribute(Qt::WA_TransparentForMouseEvents);
    contenu->addWidget(symbole);
    m_boite->setMinimumHeight(44);
    disposition->addWidget(m_boite);

    // m_dialogue is set while a search dialog is open, so a further click cannot stack a second
    // one on it.
    connect(m_boite, &QPushButton::clicked, this, [this] {
        if (!m_dialogue) {
            lancerDetache(ouvrirDialogue(), this);
        }
    });
    mettreAJourBoite();
}

void SearchSelectField::definirItems(QList<SearchSelectItem> items)
{
    m_items = std::move(items);
    mettreAJourBoite();
}

void SearchSelectField::definirIdSelectionne(const std::optional<QString>& id)
{
    m_idSelectionne = id;
    mettreAJourBoite();
}

void SearchSelectField::definirPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    mettreAJourBoite();
}

void SearchSelectField::definirLibelle(const QString& libelle)
{
    if (m_titre)
        m_titre->setText(libelle);
}

void SearchSelectField::definirCreation(DialogueRecherche::Creation creation, const QString& libelle)
{
    m_creation = std::move(creation);
    m_libelleCreation = libelle;
}

QString SearchSelectField::texteAffiche() const
{
    return m_texte->text();
}

void SearchSelectField::mettreAJourBoite()
{
    // Points into m_items, so it is good only until that list changes. The first item with the id
    // wins, even one not offered in the dialog; an id matching no item shows the placeholder.
    const SearchSelectItem* selection = nullptr;
    for (const SearchSelectItem& item : m_items) {
        if (m_idSelectionne && item.id == *m_idSelectionne) {
            selection = &item;
            break;
        }
    }
    m_texte->setText(selection ? selection->nom : m_placeholder);
    appliquerStyleTexte(
        m_texte, selection ? AppTextStyles::texteCourant()
                           : AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::texteEstompe)));
}

QCoro::Task<> SearchSelectField::ouvrirDialogue()
{
    // The field may be destroyed while the dialog is open, and the dialog, its child, goes with
    // it. Both guarded pointers are therefore tested after the wait, before a member is touched.
    QPointer<SearchSelectField> moi(this);
    QList<SearchSelectItem> proposes;
    for (const SearchSelectItem& item : m_items) {
        if (item.propose) {
            proposes.append(item);
        }
    }
    QPointer<DialogueRecherche> dialogue =
        new DialogueRecherche(proposes, m_creation, m_libelleCreation, this);
    m_dialogue = dialogue;
    dialogue->open();
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    if (!moi || !dialogue) {
        co_return;
    }
    // The choice is copied out before the dialog is released. deleteLater leaves the deletion to
    // the event loop, as this code may be resumed from within the dialog's own finished signal.
    const std::optional<QString> id = dialogue->idChoisi();
    m_dialogue.clear();
    dialogue->deleteLater();
    // Emitted last, once dialogue() is null again, so a receiver may reopen or destroy the field.
    if (resultat == QDialog::Accepted && id) {
        emit idChoisi(*id);
    }
}
