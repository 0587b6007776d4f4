#pragma once

#include <QString>

#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

// The active shop's locations, from the cache (works offline): a search by site, warehouse, location
// number and code ("Rechercher un emplacement..."), one CarteEmplacement per location
// ("listeEmplacements"), "Aucun emplacement." ("aucunEmplacement") when the shop has none. Needs
// voir_emplacements ("— Accès restreint —" without it); with creer_modifier_emplacement, the add button
// ("boutonAjouterEmplacement") and a tap that opens the location as the backend has it ("Emplacement
// introuvable." when it does not); with desactiver_emplacement, the status buttons.
class EmplacementsListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmplacementsListScreen)

public:
    explicit EmplacementsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~EmplacementsListScreen() override;

private:
    void construire(Lecteur& l);
    QCoro::Task<> ouvrirEdition(QString boutiqueId, QString emplacementId);
    QCoro::Task<> changerStatut(QString boutiqueId, QString emplacementId, QString auteurUid, bool activer);
};
