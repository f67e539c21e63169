// When a watched model is converted again: once its files have been quiet
// for a while after a change, so that a burst of saves gives one run.
#pragma once
#include <map>
#include <string>
#include <vector>

struct zmd_settling {
    std::map<std::string, double> last;  // per model, the time of its latest change
};

// A change to the model key at time now (seconds).
void zmd_settlenote(zmd_settling& settling, const std::string& key, double now);

// The models quiet for at least quiet seconds at now, taken out.
std::vector<std::string> zmd_settletake(zmd_settling& settling, double now, double quiet);
