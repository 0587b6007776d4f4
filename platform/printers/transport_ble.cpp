/*
 * Prints over Bluetooth LE. ouvrir connects, discovers services and picks a writable
 * characteristic, with attendre turning each Qt signal into an awaitable step. connecter leaves
 * the resulting link in the handle; envoyer takes it out, or opens one if there is none, and
 * writes the job in pieces.
 */
#include "platform/printers/transport_ble.h"

#include <chrono>

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QTimer>

using namespace std::chrono_literals;

namespace
{

// Applies to each single wait, not to the whole connection.
constexpr auto delaiEtape = 15s;
constexpr auto pauseSansReponse = 20ms;

struct LienBle final : LienImprimante {
    std::unique_ptr<QLowEnergyController> controleur;
    std::vector<std::unique_ptr<QLowEnergyService>> services;
    QLowEnergyService* service = nullptr;
    QLowEnergyCharacteristic caracteristique;
    bool avecReponse = false;

    ~LienBle() override
    {
        // The service objects work through the controller, so they go before it disconnects.
        services.clear();
        if (controleur)
            controleur->disconnectFromDevice();
    }
};

// Ends when `succes` is emitted; throws with the link's error when `echec` comes first or nothing comes in
// time.
template <typename O, typename S, typename E>
QCoro::Task<> attendre(O* objet, S succes, E echec, QString quoi)
{
    // Either signal deletes this object, and the coroutine waits for its destruction: one wait
    // thus covers both outcomes. A QCoro task runs at once up to its first suspension, so the
    // signals are already connected when attendre returns to its caller.
    auto sentinelle = std::make_unique<QObject>();
    QObject* fin = sentinelle.get();
    auto echoue = std::make_shared<bool>(false);
    QObject::connect(objet, succes, fin, [fin] { fin->deleteLater(); });
    QObject::connect(objet, echec, fin, [fin, echoue] {
        *echoue = true;
        fin->deleteLater();
    });
    QObject* surveille = sentinelle.release();
    const auto resultat = co_await qCoro(surveille, &QObject::destroyed, delaiEtape);
    // No result means the time ran out with the sentinel still alive; deleting it also removes its
    // two connections.
    if (!resultat) {
        surveille->deleteLater();
        throw ErreurImprimante(quoi + QStringLiteral(" : délai dépassé"));
    }
    if (*echoue)
        throw ErreurImprimante(quoi);
}

QCoro::Task<std::unique_ptr<LienBle>> ouvrir(QString identifiant, QString nom)
{
    const QBluetoothAddress adresse(identifiant);
    // Reverses SourceBle::identifiantBle: text that does not parse as an address is taken as a
    // device UUID.
    QBluetoothDeviceInfo appareil = adresse.isNull()
                                        ? QBluetoothDeviceInfo(QBluetoothUuid(identifiant), nom, 0)
                                        : QBluetoothDeviceInfo(adresse, nom, 0);
    appareil.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    auto lien = std::make_unique<LienBle>();
    lien->controleur.reset(QLowEnergyController::createCentral(appareil));
    QLowEnergyController* c = lien->controleur.get();
    c->connectToDevice();
    QCoro::Task<> connexion =
        attendre(c, &QLowEnergyController::connected, &QLowEnergyController::errorOccurred,
                 QStringLiteral("Connexion Bluetooth impossible"));
    co_await std::move(connexion);
    c->discoverServices();
    QCoro::Task<> decouverte =
        attendre(c, &QLowEnergyController::discoveryFinished, &QLowEnergyController::errorOccurred,
                 QStringLiteral("Services Bluetooth introuvables"));
    co_await std::move(decouverte);
    const QList<QBluetoothUuid> uuids = c->services();
    for (const QBluetoothUuid& uuid : uuids) {
        lien->services.emplace_back(c->createServiceObject(uuid));
        QLowEnergyService* s = lien->services.back().get();
        // The controller may return null for a service it cannot create; the next one is tried.
        if (s == nullptr)
            continue;
        s->discoverDetails();
        QCoro::Task<> details =
            attendre(s, &QLowEnergyService::stateChanged, &QLowEnergyService::errorOccurred,
                     QStringLiteral("Détails du service Bluetooth illisibles"));
        // stateChanged also fires for intermediate states, so one signal is not enough: a new wait
        // is set up until the details are there.
        while (s->state() != QLowEnergyService::RemoteServiceDiscovered) {
            co_await std::move(details);
            if (s->state() != QLowEnergyService::RemoteServiceDiscovered)
                details = attendre(s, &QLowEnergyService::stateChanged, &QLowEnergyService::errorOccurred,
                                   QStringLiteral("Détails du service Bluetooth illisibles"));
        }
        for (const QLowEnergyCharacteristic& car : s->characteristics()) {
            const auto proprietes = car.properties();
            if (proprietes & (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse)) {
                lien->service = s;
                lien->caracteristique = car;
                // When both kinds of write are offered, the acknowledged one is preferred.
                lien->avecReponse = proprietes.testFlag(QLowEnergyCharacteristic::Write);
                co_return lien;
            }
        }
    }
    throw ErreurImprimante(
        QStringLiteral("Aucune caractéristique Bluetooth n'accepte l'écriture sur cette imprimante."));
}

} // namespace

QList<QByteArray> decouperPourBle(const QByteArray& octets, int mtu)
{
    // Three bytes of each packet go to the ATT header. With an MTU of 185, 400 bytes become pieces
    // of 182, 182 and 36. The fallback of 20 also keeps the step positive, without which the loop
    // would not end.
    const qsizetype taille = mtu > 3 ? mtu - 3 : 20;
    QList<QByteArray> morceaux;
    for (qsizetype debut = 0; debut < octets.size(); debut += taille)
        morceaux.append(octets.mid(debut, taille));
    return morceaux;
}

QCoro::Task<> TransportBle::connecter(PoigneeImprimante poignee)
{
    QCoro::Task<std::unique_ptr<LienBle>> ouverture = ouvrir(poignee.identifiant(), poignee.nom());
    std::unique_ptr<LienBle> lien = co_await std::move(ouverture);
    // The handle came by value, but its copies share their state, so the caller's copy sees the
    // link too.
    poignee.attacherLien(std::move(lien));
}

QCoro::Task<> TransportBle::envoyer(PoigneeImprimante poignee, QByteArray octets)
{
    // Taken out of the handle, the link belongs to this call and closes on return or on an
    // exception; a later job opens a new one.
    std::unique_ptr<LienImprimante> garde = poignee.detacherLien();
    // Null when connecter was not called, when an earlier job used up the link, or when it is of
    // another kind.
    auto* lien = dynamic_cast<LienBle*>(garde.get());
    if (lien == nullptr) {
        QCoro::Task<std::unique_ptr<LienBle>> ouverture = ouvrir(poignee.identifiant(), poignee.nom());
        std::unique_ptr<LienBle> nouveau = co_await std::move(ouverture);
        lien = nouveau.get();
        garde = std::move(nouveau);
    }
    const QList<QByteArray> morceaux = decouperPourBle(octets, lien->controleur->mtu());
    for (const QByteArray& morceau : morceaux) {
        if (lien->avecReponse) {
            lien->service->writeCharacteristic(lien->caracteristique, morceau,
                                               QLowEnergyService::WriteWithResponse);
            QCoro::Task<> ecriture = attendre(lien->service, &QLowEnergyService::characteristicWritten,
                                              &QLowEnergyService::errorOccurred,
                                              QStringLiteral("Envoi à l'imprimante Bluetooth interrompu"));
            co_await std::move(ecriture);
        } else {
            lien->service->writeCharacteristic(lien->caracteristique, morceau,
                                               QLowEnergyService::WriteWithoutResponse);
            // No acknowledgement comes for these writes, so a fixed pause sets the pace: 50 pieces
            // take at least one second.
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(pauseSansReponse);
            co_await pause;
        }
    }
}
