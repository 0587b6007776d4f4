#pragma once

class ConnexionSqlite;

inline constexpr int versionSchemaCache = 6;

// Brings the cache file to the current schema: creates the nine tables in a new file (user version
// 0), runs the upgrade steps from versions 1 to 5, leaves a current file unchanged. All in one
// transaction: a step that fails leaves the file as it was. A file of a newer schema is refused.
void mettreSchemaAJour(ConnexionSqlite& connexion);
