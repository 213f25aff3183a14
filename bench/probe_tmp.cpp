#include <cstdio>
#include <ode/ode.h>
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "tools/biketune/biketune.h"
int main() {
    biketune::Ride ride;
    if (!ride.Error().empty()) { std::printf("%s\n", ride.Error().c_str()); return 1; }
    CBike& bike = ride.Bike();
    CZandrift& app = ride.App();
    dJointID rear = app.m_JointId[bike.m_nRearWheelJoint];
    dJointID front = app.m_JointId[bike.m_nFrontWheelJoint];
    biketune::Keys keys;
    keys.throttle = true;
    for (int i = 0; i < 700; ++i) {
        if (i > 300) keys.steer = 1; keys.throttle = ride.Speed() * biketune::kKmh < 30;
        ride.Step(keys);
        if (i % 20 == 0)
            std::printf("t %.2f v %.1f head %.2f travel %.2f rearA1 %.3f lo %.3f hi %.3f frontA1 %.3f state %d\n",
                        ride.Time(), ride.Speed() * biketune::kKmh, ride.Heading(), ride.Travel(),
                        dJointGetHinge2Angle1(rear), dJointGetHinge2Param(rear, dParamLoStop),
                        dJointGetHinge2Param(rear, dParamHiStop), dJointGetHinge2Angle1(front), ride.State());
    }
}
