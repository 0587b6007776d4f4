/*
 * Lets the user pick an add-on, a start day and an optional end day, and hands them back through
 * the accessors once the dialog is accepted. The handlers store each choice in m_addonId, m_debut
 * or m_fin, then call actualiser(), which rewrites the widgets from those members. The two date
 * pickers are coroutines launched detached from the button clicks, so the dialog may be gone when
 * they resume.
 */
#include "app/presentation/screens/forfaits/dialogue_ajout_addon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/state/tache_detachee.h"

// m_debut is copied from m_maintenant, not from the parameter, which has already been moved from;
// this relies on m_maintenant being declared before m_debut.
DialogueAjoutAddon::DialogueAjoutAddon(QList<SearchSelectItem> addons, QDateTime maintenant, QWidget* parent)
    : QDialog(parent)
    , m_maintenant(std::move(maintenant))
    , m_debut(m_maintenant)
{
    setObjectName(QStringLiteral("dialogueAjoutAddon"));
    setWindowTitle(QStringLiteral("Ajouter un add-on"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_choix = new SearchSelectField(QStringLiteral("Add-on"), this);
    m_choix->setObjectName(QStringLiteral("choixAddon"));
    m_choix->definirItems(std::move(addons));
    connect(m_choix, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_addonId = id;
        actualiser();
    });
    disposition->addWidget(m_choix);
    auto* dates = new QHBoxLayout;
    m_boutonDebut = new QPushButton(this);
    m_boutonDebut->setObjectName(QStringLiteral("debutAddon"));
    m_boutonFin = new QPushButton(this);
    m_boutonFin->setObjectName(QStringLiteral("finAddon"));
    connect(m_boutonDebut, &QPushButton::clicked, this, [this] { lancerDetache(choisirDebut(), this); });
    connect(m_boutonFin, &QPushButton::clicked, this, [this] { lancerDetache(choisirFin(), this); });
    dates->addWidget(m_boutonDebut);
    dates->addWidget(m_boutonFin);
    disposition->addLayout(dates);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Ajouter"), [this] { ajouter(); });
    actualiser();
    setMinimumWidth(440);
}

void DialogueAjoutAddon::actualiser()
{
    m_choix->definirIdSelectionne(m_addonId);
    m_boutonDebut->setText(QStringLiteral("Début : ") + TextesCreditBoutique::date(m_debut));
    m_boutonFin->setText(m_fin ? QStringLiteral("Fin : ") + TextesCreditBoutique::date(*m_fin)
                               : QStringLiteral("Fin (optionnel)"));
}

QCoro::Task<> DialogueAjoutAddon::choisirDebut()
{
    QPointer<DialogueAjoutAddon> moi(this);
    const QDate aujourdhui = m_maintenant.date();
    // The start may lie from 365 days before the reference day to 3650 days after it.
    const std::optional<QDate> jour =
        co_await choisirDate(this, m_debut.date(), aujourdhui.addDays(-365), aujourdhui.addDays(3650));
    // moi is tested before any member is touched, as the dialog can be destroyed during the wait;
    // when no day was chosen the former start stays.
    if (!moi || !jour)
        co_return;
    // A picked day begins at midnight, whereas a start left untouched keeps the time of day of
    // m_maintenant.
    m_debut = QDateTime(*jour, QTime(0, 0));
    actualiser();
}

QCoro::Task<> DialogueAjoutAddon::choisirFin()
{
    QPointer<DialogueAjoutAddon> moi(this);
    const QDate aujourdhui = m_maintenant.date();
    // The picker reopens on the end already chosen; with none it proposes 30 days after the
    // reference day, so 31 March for 1 March.
    const QDate initiale = m_fin ? m_fin->date() : aujourdhui.addDays(30);
    const std::optional<QDate> jour =
        co_await choisirDate(this, initiale, aujourdhui, aujourdhui.addDays(3650));
    if (!moi || !jour)
        co_return;
    m_fin = QDateTime(*jour, QTime(0, 0));
    actualiser();
}

void DialogueAjoutAddon::ajouter()
{
    if (!m_addonId) {
        m_erreur->setText(QStringLiteral("Sélectionnez un add-on."));
        m_erreur->show();
        return;
    }
    accept();
}
