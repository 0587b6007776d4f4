#pragma once

#include <functional>

#include <QHash>
#include <QStringList>
#include <QWidget>

class PuceChoix;

// "Public concerné": the "Tous" chip ("puce_public_tous"), one chip per audience key ("puce_public_<key>"),
// the explanation and the red warning. It shows the selection it is given and hands every new selection
// to its callback; the owner shows it again with afficher().
class SelecteurPublicCible final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelecteurPublicCible)

public:
    SelecteurPublicCible(QStringList selection,
                         std::function<void(QStringList)> rappel,
                         QWidget* parent = nullptr);

    void afficher(const QStringList& selection);

private:
    void basculer(const QString& cle);

    QStringList m_selection;
    std::function<void(QStringList)> m_rappel;
    PuceChoix* m_tous = nullptr;
    QHash<QString, PuceChoix*> m_puces;
};
