#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

class ExamenDealerRepository;
class QVBoxLayout;
struct AppCandidatReseau;
struct AppTentativeExamen;

// One preselected candidate ("candidat_<uid>"): "nom", "coordonnees", the best-attempt box
// ("boiteScore": the thin bar "chargementScore" while its one read runs, then "texteScore"), and the two
// decisions "valider_<uid>" and "rejeter_<uid>", always enabled. The read's answer is dropped when the
// card is gone.
class CarteCandidatPreselectionne final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteCandidatPreselectionne)

public:
    CarteCandidatPreselectionne(const AppCandidatReseau& candidat,
                                double seuil,
                                std::shared_ptr<ExamenDealerRepository> depot,
                                std::function<void()> valider,
                                std::function<void()> rejeter,
                                QWidget* parent);

    // The candidate's best submitted attempt, none without one.
    static QCoro::Task<std::optional<AppTentativeExamen>>
    _meilleureTentative(std::shared_ptr<ExamenDealerRepository> depot, QString candidatId);

private:
    static QCoro::Task<> lireScore(QPointer<CarteCandidatPreselectionne> carte,
                                   std::shared_ptr<ExamenDealerRepository> depot,
                                   QString candidatId);
    void afficherScore(const std::optional<AppTentativeExamen>& tentative);
    void afficherEchec(const QString& texte);

    double m_seuil;
    QVBoxLayout* m_boite = nullptr;
};
