#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QFrame>
#include <QList>
#include <QString>

#include "app/presentation/widgets/champs/search_select_item.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"

class AppTextField;
class Conteneur;
class DepensesAssociees;
class QPushButton;
class SearchSelectField;

// One order line as the reception entry prefills it.
struct EtatLigneReception {
    QString articleId;
    QString nomArticle;
    Nombre quantiteCommandee;
    Nombre dejaRecu; // against this order, 0 when none
    Nombre prixAchatUnitaire;
    std::optional<QString> emplacementId; // the article's preferred location at start

    // Zero or negative once the order line is fully or over received.
    Nombre resteARecevoir() const { return arrondirQuantite(quantiteCommandee - dejaRecu); }
};

// The card of one line of the reception entry: the article, "Commandé : … • Déjà reçu : … • Reste : …"
// ("quantitesLigne"), "Quantité reçue aujourd'hui" ("champQuantiteRecue"), "Prix d'achat réel"
// ("champPrixReel"), "Emplacement de destination" ("champEmplacement"), the closed section
// "Détails (optionnel)" ("sectionDetails": "champNumLot", "champNumSerie", the expiry tile
// "tuileExpiration") and the associated expenses (DepensesAssociees, an expense may come twice).
class CarteLigneReception final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteLigneReception)

public:
    CarteLigneReception(Conteneur& conteneur,
                        EtatLigneReception etat,
                        const QList<SearchSelectItem>& emplacements,
                        QWidget* parent = nullptr);

    const EtatLigneReception& etat() const { return m_etat; }
    QString texteQuantite() const;
    QString textePrix() const;
    std::optional<QString> emplacementId() const { return m_etat.emplacementId; }
    // Trimmed, none when blank.
    std::optional<QString> numLot() const;
    std::optional<QString> numSerie() const;
    std::optional<QDate> expiration() const { return m_expiration; }
    const DepensesAssociees& depenses() const { return *m_depenses; }
    double totalDepenses() const;
    void definirActif(bool actif);

signals:
    void echec(const QString& texte);

private:
    void afficherExpiration();
    QCoro::Task<> _choisirDateExpiration();

    Conteneur& m_conteneur;
    EtatLigneReception m_etat;
    std::optional<QDate> m_expiration;
    AppTextField* m_quantite = nullptr;
    AppTextField* m_prix = nullptr;
    SearchSelectField* m_emplacement = nullptr;
    QPushButton* m_sectionDetails = nullptr;
    QWidget* m_details = nullptr;
    AppTextField* m_numLot = nullptr;
    AppTextField* m_numSerie = nullptr;
    QPushButton* m_tuileExpiration = nullptr;
    DepensesAssociees* m_depenses = nullptr;
};
