#pragma once

#include <QString>

#include <vector>

namespace orm {

class Model;

// What a group may do: per table of the model (by table index) read, add,
// update and delete, and whether it may call services. Kept in
// AuthGroup.AccessRights as text of the form
//   "services=1;read=0-28;add=2-28;update=2-28;delete=2-28"
// where each list holds table indexes and ranges, comma-separated.
class AccessRights {
public:
    enum Verb { Read = 0, Add = 1, Update = 2, Delete = 3 };

    explicit AccessRights(int tableCount = 0);

    bool services = false;

    bool allows(Verb verb, int tableIndex) const;
    void set(Verb verb, int tableIndex, bool allowed);
    void setAll(Verb verb, bool allowed);

    QString toText() const;
    // Unknown keys are ignored; indexes beyond the table count are dropped.
    static AccessRights fromText(const QString& text, int tableCount);

    // The rights of the four built-in groups for a model with user tables.
    static AccessRights admin(const Model& m);
    static AccessRights supervisor(const Model& m);
    static AccessRights user(const Model& m);
    static AccessRights guest(const Model& m);

    bool operator==(const AccessRights& o) const { return services == o.services && bits_ == o.bits_; }

private:
    int tableCount_;
    std::vector<std::vector<bool>> bits_;  // [verb][table]
};

}  // namespace orm
