/*
 * Asks the user for an expense, new or existing, through three dialogs and the coroutines that run
 * them. Each coroutine opens its dialog, waits for the result and reads the answer from the dialog
 * before it is destroyed. The parent can disappear during a wait and takes its child dialog with
 * it, so both are held in QPointer and tested after waiting. The dialogs themselves save nothing;
 * they only return what was entered or chosen.
 */
#include "app/presentation/widgets/money/dialogues_depenses.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/repositories/money/charge_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field_firestore.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

DialogueAssocierDepense::DialogueAssocierDepense(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueAssocierDepense"));
    setWindowTitle(QStringLiteral("Associer une dépense"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    // done closes the dialog with 2 or 3, values apart from QDialog's own Rejected (0) and
    // Accepted (1), so one int can tell the three outcomes apart.
    auto* nouvelle = new PrimaryButton(
        QStringLiteral("Créer une nouvelle dépense"), [this] { done(nouvelleDepense); }, this);
    nouvelle->setObjectName(QStringLiteral("choixNouvelle"));
    disposition->addWidget(nouvelle);
    auto* existante = new SecondaryButton(
        QStringLiteral("Lier une dépense déjà existante"), [this] { done(depenseExistante); }, this);
    existante->setObjectName(QStringLiteral("choixExistante"));
    disposition->addWidget(existante);
    auto* annuler = new SecondaryButton(
        QStringLiteral("Annuler"), [this] { reject(); }, this);
    annuler->setObjectName(QStringLiteral("annuler"));
    disposition->addWidget(annuler);
}

DialogueNouvelleDepense::DialogueNouvelleDepense(
    Conteneur& conteneur, const QString& boutiqueId, const QString& auteurUid, QWidget* parent, Pour pour)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueNouvelleDepense"));
    setWindowTitle(pour == Pour::production   ? QStringLiteral("Nouvelle dépense de production")
                   : pour == Pour::prestation ? QStringLiteral("Nouvelle dépense de prestation")
                                              : QStringLiteral("Nouvelle dépense"));
    setMinimumWidth(380);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_libelle = champTexte(QStringLiteral("champLibelle"), QStringLiteral("Libellé"),
                           pour == Pour::production   ? QStringLiteral("Ex : Matière première")
                           : pour == Pour::prestation ? QStringLiteral("Ex : Matériel")
                                                      : QStringLiteral("Ex : Transport"),
                           {}, this);
    disposition->addWidget(m_libelle);
    m_montant = champTexte(
        QStringLiteral("champMontant"), QStringLiteral("Montant"),
        pour == Pour::operationStock ? QStringLiteral("Ex : 5000") : QStringLiteral("Ex : 15000"), {}, this);
    disposition->addWidget(m_montant);
    m_champCategorie = new ExtensibleCatalogFieldFirestore(
        conteneur,
        ParametresChampCatalogue{QStringLiteral("Catégorie"), boutiqueId,
                                 QStringLiteral("categories_charges"), auteurUid,
                                 QStringLiteral("Rechercher ou ajouter..."), true},
        this);
    m_champCategorie->setObjectName(QStringLiteral("champCategorie"));
    // The choice is kept in m_categorie, which creer checks and categorie() returns, and is handed
    // back to the field as its selected id.
    connect(m_champCategorie, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_categorie = id;
        m_champCategorie->definirIdSelectionne(id);
    });
    disposition->addWidget(m_champCategorie);
    // For a stock operation m_notes stays null, and notes() relies on that to return none.
    if (pour != Pour::operationStock) {
        m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"),
                             QStringLiteral("Optionnel"), {}, this);
        disposition->addWidget(m_notes);
    }
    m_erreur = libelleErreur(QStringLiteral("erreurDepense"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créer"), [this] { creer(); });
}

QString DialogueNouvelleDepense::libelle() const
{
    return m_libelle->texte().trimmed();
}

std::optional<QString> DialogueNouvelleDepense::notes() const
{
    const QString texte = m_notes ? m_notes->texte().trimmed() : QString();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

// Text that can't be read gives 0. After an accepted dialog the amount is above 0, because creer
// has checked the same text.
Nombre DialogueNouvelleDepense::montant() const
{
    return lireNombrePoint(m_montant->texte()).value_or(Nombre(0));
}

void DialogueNouvelleDepense::creer()
{
    const std::optional<Nombre> montant = lireNombrePoint(m_montant->texte());
    // The parse is tested before its value is used. Writing !(x > 0) instead of x <= 0 also
    // refuses a value that is not a number, as every comparison with it is false.
    if (libelle().isEmpty() || !montant || !(montant->versReel() > 0) || !m_categorie) {
        m_erreur->setText(QStringLiteral("Renseignez libellé, montant et catégorie valides."));
        m_erreur->show();
        // The dialog stays open with the entries intact, so the user can correct them.
        return;
    }
    accept();
}

DialogueLierDepense::DialogueLierDepense(QList<AppCharge> charges, QWidget* parent)
    : QDialog(parent)
    , m_charges(std::move(charges))
{
    setObjectName(QStringLiteral("dialogueLierDepense"));
    setWindowTitle(QStringLiteral("Lier une dépense existante"));
    setMinimumWidth(380);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_liste = new QListWidget(this);
    m_liste->setObjectName(QStringLiteral("listeDepenses"));
    // Rows are added in the order of m_charges, so a row number is also an index into that list;
    // sorting or filtering only one of the two would return the wrong expense.
    for (const AppCharge& c : m_charges)
        m_liste->addItem(c.libelle + QLatin1Char('\n') + texteSansDecimales(c.montantEnc.versReel()));
    // A click, or Enter on the current row.
    const auto choisir = [this](QListWidgetItem* item) {
        // Stored before accept, so an accepted dialog has a choice. A click on row 2 takes the
        // third expense.
        m_choisie = m_charges.value(m_liste->row(item));
        accept();
    };
    connect(m_liste, &QListWidget::itemClicked, this, choisir);
    connect(m_liste, &QListWidget::itemActivated, this, choisir);
    disposition->addWidget(m_liste);
    auto* annuler = new SecondaryButton(
        QStringLiteral("Annuler"), [this] { reject(); }, this);
    annuler->setObjectName(QStringLiteral("annuler"));
    disposition->addWidget(annuler);
}

QCoro::Task<int> demanderAssociationDepense(QWidget* parent)
{
    // A null parent looks the same as one destroyed during the wait: the answer is then Rejected,
    // whatever was clicked.
    QPointer<QWidget> ecran(parent);
    QPointer<DialogueAssocierDepense> dialogue = new DialogueAssocierDepense(parent);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    co_return ecran ? reponse : int(QDialog::Rejected);
}

// The strings are taken by value so that the coroutine keeps its own copies; references could
// dangle once the caller goes on after the first wait.
QCoro::Task<std::optional<SaisieDepense>> saisirNouvelleDepense(QWidget* parent,
                                                                Conteneur& conteneur,
                                                                QString boutiqueId,
                                                                QString auteurUid,
                                                                DialogueNouvelleDepense::Pour pour)
{
    QPointer<QWidget> ecran(parent);
    QPointer<DialogueNouvelleDepense> dialogue =
        new DialogueNouvelleDepense(conteneur, boutiqueId, auteurUid, parent, pour);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // If the parent is gone its child dialog is gone too, so there is nothing left to read or
    // delete.
    if (!ecran || !dialogue)
        co_return std::nullopt;
    // deleteLater only schedules the deletion for the event loop, so the fields can still be read
    // below, as long as nothing is awaited in between.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return std::nullopt;
    co_return SaisieDepense{dialogue->libelle(), dialogue->montant(), dialogue->categorie(),
                            dialogue->notes()};
}

QCoro::Task<std::optional<AppCharge>>
choisirDepenseNonLiee(QWidget* parent, Conteneur& conteneur, QString boutiqueId)
{
    QPointer<QWidget> ecran(parent);
    // The shared pointer keeps the repository alive in the coroutine while the read is pending.
    const std::shared_ptr<ChargeRepository> depot = conteneur.lire(chargeRepositoryProvider);
    QCoro::Task<QList<AppCharge>> lecture = depot->ecouterCharges(boutiqueId).premier();
    const QList<AppCharge> charges = co_await std::move(lecture);
    // Tested before parent is used again, for the message or as the owner of the dialog.
    if (!ecran)
        co_return std::nullopt;
    // Only expenses without a linked document type remain; with three read and one linked, the
    // dialog lists two.
    QList<AppCharge> libres;
    for (const AppCharge& c : charges)
        if (!c.documentLieType)
            libres.append(c);
    if (libres.isEmpty()) {
        afficherMessage(parent, QStringLiteral("Aucune dépense non liée disponible."));
        co_return std::nullopt;
    }
    QPointer<DialogueLierDepense> dialogue = new DialogueLierDepense(std::move(libres), parent);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!ecran || !dialogue)
        co_return std::nullopt;
    // The choice is copied into the result before the scheduled deletion can take place.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialogue->chargeChoisie();
}
