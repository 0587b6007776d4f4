#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "platform/values/erreur.h"

// A printer that cannot be reached or did not take a job; the message is French.
class ErreurImprimante : public Erreur
{
public:
    using Erreur::Erreur;
};

enum class ConnexionImprimante { usb, ble, reseau };

// What a transport keeps open between connect and send.
class LienImprimante
{
public:
    virtual ~LienImprimante() = default;
};

// A printer to print to: its identifier as discovery reports it, its connection type (none when
// unknown) and its name. Copies share the link that connecting opened; it closes with the last copy.
class PoigneeImprimante final
{
public:
    PoigneeImprimante(QString identifiant, std::optional<ConnexionImprimante> connexion, QString nom = {});

    const QString& identifiant() const { return m_identifiant; }
    std::optional<ConnexionImprimante> connexion() const { return m_connexion; }
    const QString& nom() const { return m_nom; }

    void attacherLien(std::unique_ptr<LienImprimante> lien) const;
    std::unique_ptr<LienImprimante> detacherLien() const;

private:
    struct Etat {
        std::unique_ptr<LienImprimante> lien;
    };

    QString m_identifiant;
    std::optional<ConnexionImprimante> m_connexion;
    QString m_nom;
    std::shared_ptr<Etat> m_etat;
};

class TransportImprimante
{
public:
    virtual ~TransportImprimante() = default;
    // Completes when the printer can receive; throws ErreurImprimante otherwise.
    virtual QCoro::Task<> connecter(PoigneeImprimante poignee) = 0;
    // Delivers the whole job or throws ErreurImprimante.
    virtual QCoro::Task<> envoyer(PoigneeImprimante poignee, QByteArray octets) = 0;
};
