#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "platform/values/valeur.h"

// A server-function call that a screen may press again. The operation id (header X-Talvo-Id-Operation)
// of a call whose network failure leaves its effect uncertain is kept for the next call of the same
// function with the same arguments, so that pressing again cannot apply the operation twice; any other
// outcome, or other arguments, draws a new id. One per form; copies share the kept id, which a call under
// way keeps alive.
class AppelReessayable final
{
public:
    AppelReessayable();

    // AppelFonctionServeur::appeler with the id: every failure reaches the caller as ErreurFonctionServeur.
    QCoro::Task<Carte> appeler(QString nom, Carte arguments, QString avertissementIncertain) const;

private:
    struct Etat {
        // The function's name and arguments as JSON text, and the id of the uncertain call.
        std::optional<std::pair<QByteArray, QString>> incertain;
    };

    static QCoro::Task<Carte>
    appelerAvec(std::shared_ptr<Etat> etat, QString nom, Carte arguments, QString avertissementIncertain);

    std::shared_ptr<Etat> m_etat;
};
