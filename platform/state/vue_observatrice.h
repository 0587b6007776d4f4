#pragma once

// Base of the views that watch providers. A view declares its parts with partie() (or observer() for one
// provider): each part's builder runs at once and again when a provider it watched changes, so only the
// affected part is rebuilt. The subscriptions end with the view.
//
//     class EnteteBoutique : public VueObservatrice {
//     public:
//         EnteteBoutique(Conteneur& c, QWidget* parent) : VueObservatrice(c, parent)
//         {
//             auto* titre = new QLabel(this);
//             observer(nomBoutiqueProvider, [titre](const QString& nom) { titre->setText(nom); });
//             partie([this](Lecteur& l) { m_badge->setVisible(l.watch(estEnLigneProvider)); });
//         }
//     };

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "platform/state/observation.h"

class VueObservatrice : public QWidget
{
    Q_OBJECT

public:
    explicit VueObservatrice(Conteneur& conteneur, QWidget* parent = nullptr);
    ~VueObservatrice() override;

    Conteneur& conteneur() const { return *m_conteneur; }

protected:
    // Declares a part; returns it (its rebuild count is there for tests).
    Observation& partie(std::function<void(Lecteur&)> construire);
    template <typename V>
    Observation& observer(const Provider<V>& p,
                          std::type_identity_t<std::function<void(const V&)>> construire)
    {
        return partie([p, construire](Lecteur& l) { construire(l.watch(p)); });
    }

private:
    QPointer<Conteneur> m_conteneur;
    std::vector<std::unique_ptr<Observation>> m_parties;
};
