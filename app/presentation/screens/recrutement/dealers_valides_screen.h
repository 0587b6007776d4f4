#pragma once

#include <QSet>
#include <QString>

#include "app/core/models/dealer_valide.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class VueListeCartes;

// The validated dealers (/admin/dealers-valides), live, newest first: "messageDealers" (the query failed,
// or no dealer), else "recherche", "nombreDealers", "limiteDealers" (200 documents returned) and the list
// "listeDealers" of cards "dealer_<id>" ("nom", "zonePays", "telephone", "contacterWhatsapp" or
// "sansIndicatif" or "pasDeNumero", "depuis"), or "aucunResultat".
class DealersValidesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DealersValidesScreen)

public:
    explicit DealersValidesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~DealersValidesScreen() override;

private:
    void recevoir(const DealersValidesLus& lus);
    void afficher();
    void _message(const QString& texte);
    QWidget* _carte(const DealerValide& dealer, QWidget* parent);
    void _zoneContact(const DealerValide& dealer, QWidget* carte, QVBoxLayout* colonne);
    void _ouvrirWhatsapp(const QString& lien);

    QStackedWidget* m_pages = nullptr;
    QLabel* m_message = nullptr;
    QLineEdit* m_recherche = nullptr;
    QLabel* m_nombre = nullptr;
    QLabel* m_limite = nullptr;
    QLabel* m_aucunResultat = nullptr;
    VueListeCartes* m_liste = nullptr;
    ModeleListe<DealerValide>* m_modele = nullptr;
    DealersValidesLus m_lus;
    bool m_recu = false;
    QSet<QString> m_indicatifsZeroConserve;
    Abonnement m_abonnement;
};
