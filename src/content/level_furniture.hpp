#pragma once

// The furniture of a stunt level, built from the level's description, so a new level gets it by
// describing it: the coins, the camera-angle volumes at its stunts with their angles and voice-overs,
// the finish line with its celebration and finish animation, the figures, the race's opening cut scene
// and the props that make a track livelier or harder.

#include "content/track_builder.hpp"
#include "platform/core/object.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tolva {

class BoxCollider;
class Camera;
class FollowCamera;
class Material;
class StartAnimation;
struct StuntLevelData;

// A child object that shows a mesh with these materials.
GameObject* MeshObject(Transform* parent, const char* name, const MeshPtr& mesh, std::vector<Material> materials);
// Makes the object a trigger box of this size carrying this tag.
BoxCollider* TriggerVolume(GameObject* go, const Vector3& size, std::string_view tag);
// Turns the object about its own vertical for ever (pickups on show).
void SpinForever(GameObject* go, float degreesPerSecond);

// A coin as the levels place it: a trigger sphere with the pickup, its spinning model the first child.
GameObject* BuildCoin(Transform* parent, const std::string& name, const TrackMarker& marker);

// The camera-angle volume of a stunt: slow motion, prepared chase-camera angles that suit the stunt (a
// mega ramp's drop is filmed by a fixed camera beside the ramp) and the voice-overs of the captions
// from the first up to the marker's own, so bigger stunts have more to say.
GameObject* BuildCameraAngleVolume(Transform* parent, const TrackMarker& marker, const BuiltTrack& track);

// The finish line: its gate, and the celebration the player's crossing shows: confetti and the finish
// animation, which parks the car at `park`, lets the driver out and cuts between its victory or defeat
// cameras.
GameObject* BuildFinishLine(Transform* parent, const TrackMarker& finish, const TrackMarker& park);

// A figure of blocks standing on its feet at the object's origin, with an animator whose states are
// "Idle" (the default), "Victory", "Defeat", "Wave" and "Cheer"; the triggers "IsWin" and "IsDefeat"
// take it from idle to victory and defeat. With `alignToTrack` it leans with the road under it.
GameObject* BuildFigure(Transform* parent, const std::string& name, Color suit, bool alignToTrack);

// The race's opening: a flag man and cheering stick men beside the grid, seen by a camera of the cut
// scene's own that circles the player's car (a drag turns it), until the flag drops and the fly-over
// takes the start.
// `lanes` are the grid places' offsets right of the road's middle.
void BuildRaceCutScene(const std::vector<Transform*>& grid, const std::vector<float>& lanes, float roadHalfWidth,
                       Camera* mainCamera, StartAnimation* intro);

// A hurdle standing on the road; one with a sweep waits hidden until the player's car comes near, then
// slides to and fro across its side of the road.
GameObject* BuildHurdle(Transform* parent, const TrackMarker& marker, const BuiltTrack& track);

// The level's props: flying planes and birds, balloons, scenery switched on in stages after the level
// loads, and obstacles that wake up and sweep across the road as the player's car comes near.
void BuildLevelProps(Transform* root, const StuntLevelData& data, const BuiltTrack& track);

// Lamps that hold their brightness (brighter under the night sky) and light up just after the car
// appears.
void AddCarLights(GameObject* car, FollowCamera* camera, bool night);

} // namespace tolva
