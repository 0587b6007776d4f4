#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include "app/data/models/money/app_charge.h"

class AppTextField;
class Conteneur;
class ExtensibleCatalogFieldFirestore;
class QLabel;
class QListWidget;

// The dialogs through which a stock screen creates or links the shop's expenses.

// "Associer une dépense": "Créer une nouvelle dépense" ("choixNouvelle", result nouvelleDepense), "Lier une
// dépense déjà existante" ("choixExistante", result depenseExistante) and "Annuler" (rejected).
class DialogueAssocierDepense final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueAssocierDepense)

public:
    enum Reponse {
        nouvelleDepense = 2,
        depenseExistante = 3,
    };

    explicit DialogueAssocierDepense(QWidget* parent = nullptr);
};

// "Nouvelle dépense": "Libellé" ("champLibelle"), "Montant" ("champMontant"), the category picker
// "Catégorie" over categories_charges ("champCategorie"), an error line ("erreurDepense"), "Annuler" and
// "Créer" ("valider"). Accepted only with a trimmed label, an amount above 0 and a category. For a
// production run or a service job: its own title and hints, and "Notes" ("champNotes").
class DialogueNouvelleDepense final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueNouvelleDepense)

public:
    enum class Pour { operationStock, production, prestation };

    DialogueNouvelleDepense(Conteneur& conteneur,
                            const QString& boutiqueId,
                            const QString& auteurUid,
                            QWidget* parent = nullptr,
                            Pour pour = Pour::operationStock);

    QString libelle() const;
    Nombre montant() const;
    QString categorie() const { return m_categorie.value_or(QString()); }
    // The trimmed notes, none when empty or without the field.
    std::optional<QString> notes() const;

private:
    void creer();

    AppTextField* m_libelle = nullptr;
    AppTextField* m_montant = nullptr;
    AppTextField* m_notes = nullptr;
    ExtensibleCatalogFieldFirestore* m_champCategorie = nullptr;
    std::optional<QString> m_categorie;
    QLabel* m_erreur = nullptr;
};

// "Lier une dépense existante": one row per expense ("listeDepenses": its label, then its amount without
// decimals); a click on a row, or Enter on the current one, accepts with chargeChoisie() set; "Annuler".
class DialogueLierDepense final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueLierDepense)

public:
    DialogueLierDepense(QList<AppCharge> charges, QWidget* parent = nullptr);

    const std::optional<AppCharge>& chargeChoisie() const { return m_choisie; }
    QListWidget* liste() const { return m_liste; }

private:
    QList<AppCharge> m_charges;
    QListWidget* m_liste = nullptr;
    std::optional<AppCharge> m_choisie;
};

// Opens "Associer une dépense" over the parent: its answer, Rejected when closed or when the parent went
// away.
QCoro::Task<int> demanderAssociationDepense(QWidget* parent);

// What the new-expense dialog gave.
struct SaisieDepense {
    QString libelle;
    Nombre montant;
    QString categorie;
    std::optional<QString> notes;
};

// Opens the new-expense dialog over the parent; none when cancelled or when the parent went away.
QCoro::Task<std::optional<SaisieDepense>> saisirNouvelleDepense(QWidget* parent,
                                                                Conteneur& conteneur,
                                                                QString boutiqueId,
                                                                QString auteurUid,
                                                                DialogueNouvelleDepense::Pour pour);

// Reads the shop's expenses once and offers those linked to no document (no document_lie_type); with none,
// "Aucune dépense non liée disponible." at the bottom of the window. The one chosen, none otherwise or when
// the parent went away; a failed read reaches the caller.
QCoro::Task<std::optional<AppCharge>>
choisirDepenseNonLiee(QWidget* parent, Conteneur& conteneur, QString boutiqueId);
