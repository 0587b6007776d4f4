#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/values/nombre.h"

class Conteneur;
class QLabel;
class QVBoxLayout;
class SecondaryButton;

// The expenses a stock screen associates with what it records, kept in the widget until the screen stores
// them: "Dépenses associées : " and the total ("totalDepenses"), one row per expense ("ligneDepense": label,
// " — ", amount, and "retirerDepense") and "Associer une dépense" ("boutonAssocierDepense"), which creates
// a new expense or picks an unlinked one. A failure is reported through echec with "Erreur : " and its text.
class DepensesAssociees final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DepensesAssociees)

public:
    struct Depense {
        QString id;
        QString libelle;
        Nombre montant;
    };

    // Without doublons, an expense already in the list is offered and picked no more.
    DepensesAssociees(Conteneur& conteneur, bool doublons, QWidget* parent = nullptr);

    const QList<Depense>& depenses() const { return m_depenses; }
    QStringList ids() const;
    double total() const;
    void vider();
    void definirActif(bool actif);

signals:
    void echec(const QString& texte);

private:
    void afficher();
    bool dejaAssociee(const QString& id) const;

    QCoro::Task<> _ouvrirDialogueAssocierDepense();
    QCoro::Task<> _ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid);
    QCoro::Task<> _ouvrirDialogueLierExistante(QString boutiqueId);

    Conteneur& m_conteneur;
    const bool m_doublons;
    bool m_actif = true;
    QList<Depense> m_depenses;
    QLabel* m_total = nullptr;
    QWidget* m_liste = nullptr;
    SecondaryButton* m_associer = nullptr;
};
