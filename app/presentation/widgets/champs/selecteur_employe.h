#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/core/repositories/boutique/employes_selecteur_rest.h"

class Conteneur;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The "Collaborateur" drop-down of the list views: "Tous" (none), then the shop's owner and employees,
// shared by every picker of the shop. The active shop is read when it opens and on "Réessayer".
class SelecteurEmploye final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelecteurEmploye)

public:
    using SurChangement = std::function<void(const std::optional<QString>&)>;

    SelecteurEmploye(Conteneur& conteneur,
                     std::optional<QString> valeur,
                     SurChangement onChanged,
                     QWidget* parent = nullptr);

    void definirValeur(const std::optional<QString>& valeur);
    const QList<EntreeEmploye>& entrees() const { return m_entrees; }
    bool enChargement() const { return m_chargement; }

private:
    void lancerChargement(bool force);
    QCoro::Task<> charger(QString boutiqueId, bool force);
    void afficher();

    Conteneur& m_conteneur;
    std::optional<QString> m_valeur;
    SurChangement m_onChanged;
    QList<EntreeEmploye> m_entrees;
    bool m_chargement = true;
    std::optional<QString> m_erreur;

    QProgressBar* m_indicateur = nullptr;
    QWidget* m_champ = nullptr;
    QComboBox* m_liste = nullptr;
    QLabel* m_texteErreur = nullptr;
    QPushButton* m_reessayer = nullptr;
};
