#pragma once

#include "app/presentation/screens/diagnostic/ecran_sante_stock.h"

class QDateTime;

// "Lots à péremption": the lots expired or expiring within 30 days, soonest first, under their group
// headings ("groupeLots"); a summary card ("resumeLots": "nombreLots", "totalLots", "noteCout") then one card
// per lot ("carteLot": "barreLot", "nomArticle", "numeroLot", "dateExpiration", "joursRestants", "quantite",
// "valeur"); "Aucun lot expiré ou proche de la péremption." ("aucunLot").
class LotsPeremptionScreen final : public EcranSanteStock
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LotsPeremptionScreen)

public:
    explicit LotsPeremptionScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~LotsPeremptionScreen() override;

    // 05/03/2025.
    static QString _formaterDate(const QDateTime& date);
    // "Expiré depuis 3 jours", "Expire aujourd'hui", "1 jour restant", "5 jours restants".
    static QString _libelleJours(qint64 jours);

private:
    void construireListe(const StockDiagnostic& stock, QVBoxLayout* colonne, QWidget* parent) override;
    void _carteLot(const LotProchePeremption& lot, QVBoxLayout* colonne, QWidget* parent) const;
};
