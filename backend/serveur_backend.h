#pragma once

#include <memory>

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

#include "backend/services_backend.h"
#include "backend/store/magasin_documents.h"

class ControleAcces;
class EcheanceForfaits;
class RepartiteurDeclencheurs;
class ServeurHttp;
class VersementCommissions;

// The whole backend on the thread that creates it: the document store (its file in the data folder)
// with its triggers, and the HTTP server on one port. Owns both; the server is destroyed before the store.
class ServeurBackend final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServeurBackend)

public:
    struct Options {
        QString dossierDonnees; // created when missing; empty keeps the documents in memory
        QString postgres;       // a PostgreSQL conninfo: all but the stored files in that database
        QHostAddress adresse = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0; // 0: a free port, read back with port()
        MagasinDocuments::Horloge horloge;
        ParametresServices services; // accounts, storage, functions, listen channel
        // The store's declared composite indexes; none keeps those of the data folder.
        std::optional<QList<IndexComposite>> indexComposites;
    };

    explicit ServeurBackend(Options options, QObject* parent = nullptr);
    ~ServeurBackend() override;

    // Opens the store and listens; throws Erreur when either fails. Gives the bound port.
    quint16 demarrer();

    quint16 port() const { return m_port; }
    QUrl url() const; // http://127.0.0.1:port
    MagasinDocuments& magasin() { return *m_magasin; }
    ServicesBackend& services() { return *m_services; }
    // The plans' expiry task, started with the server.
    EcheanceForfaits& echeances() { return *m_echeances; }
    // The sponsored shops' commissions and the actors' counters, started with the server.
    VersementCommissions& commissions() { return *m_commissions; }

    // The documents database, baseDocuments in the data folder.
    static constexpr QLatin1String baseDocuments{"documents.sqlite"};
    static QString fichierDocuments(const QString& dossierDonnees);

private:
    Options m_options;
    std::unique_ptr<MagasinDocuments> m_magasin;
    std::unique_ptr<RepartiteurDeclencheurs> m_declencheurs;
    std::unique_ptr<ServicesBackend> m_services;
    std::unique_ptr<ServeurHttp> m_http;
    std::unique_ptr<EcheanceForfaits> m_echeances;
    std::unique_ptr<VersementCommissions> m_commissions;
    quint16 m_port = 0;
};
