-- The bikes and riders the menus offer, and BuildBike, which makes one rider
-- on one bike from their meshes: physic objects on the mesh frames, the
-- joints between them, and the bike's roles, tuning, lists and stops.
-- Centimetres, z up, gravity -981.

Bikes = {
	{name = "Flame", mesh = "models/bikes/bike1.x"},
	{name = "Lime", mesh = "models/bikes/bike2.x"},
	{name = "Marine", mesh = "models/bikes/bike3.x"},
	{name = "Citrus", mesh = "models/bikes/bike4.x"},
	{name = "Arctic", mesh = "models/bikes/bike5.x"},
}

Bikers = {
	{name = "Ember", mesh = "models/riders/rider1.x"},
	{name = "Moss", mesh = "models/riders/rider2.x"},
	{name = "Azure", mesh = "models/riders/rider3.x"},
	{name = "Amber", mesh = "models/riders/rider4.x"},
	{name = "Frost", mesh = "models/riders/rider5.x"},
}

-- Shapes, object flags and joint types as the zd functions number them.
local BOX, CAPSULE, SPHERE = 1, 4, 8
local FIT = 1 + 16 -- fit by minimum and maximum; keep the fit to the part's own mesh
local BALL, HINGE, SLIDER, UNIVERSAL, HINGE2, FIXED = 1, 2, 3, 5, 6, 7
-- Joint parameters: low and high stop, stop ERP and CFM, suspension ERP and CFM; + 256 per axis.
local LO, HI, STOP_ERP, STOP_CFM, SUSP_ERP, SUSP_CFM = 0, 1, 7, 8, 9, 10
local AXIS2 = 256

local WHEEL_RADIUS = 35 -- as modelled

-- The rider's parts and their shapes; limbs are modelled along their local z.
local RIDER_PARTS = {
	{"Pelvis", BOX}, {"Torso", CAPSULE}, {"Head", CAPSULE},
	{"UpperArmL", CAPSULE}, {"LowerArmL", CAPSULE}, {"HandL", BOX},
	{"UpperArmR", CAPSULE}, {"LowerArmR", CAPSULE}, {"HandR", BOX},
	{"ThighL", CAPSULE}, {"ShinL", CAPSULE}, {"FootL", BOX},
	{"ThighR", CAPSULE}, {"ShinR", CAPSULE}, {"FootR", BOX},
}

-- Rider joints: part, parent, type, and the stop (radians, each axis)
-- while riding and after a crash. A joint sits at its part's frame origin.
-- Riding stops are loose enough for the loops through the hands and feet
-- to close; crashed stops let the body go limp within human range.
local RIDER_JOINTS = {
	{"Torso", "Pelvis", UNIVERSAL, 0.15, 0.7},
	{"Head", "Torso", UNIVERSAL, 0.15, 0.6},
	{"UpperArmL", "Torso", UNIVERSAL, 0.3, 1.2},
	{"UpperArmR", "Torso", UNIVERSAL, 0.3, 1.2},
	{"LowerArmL", "UpperArmL", HINGE, 0.3, 1.0},
	{"LowerArmR", "UpperArmR", HINGE, 0.3, 1.0},
	{"HandL", "LowerArmL", FIXED},
	{"HandR", "LowerArmR", FIXED},
	{"ThighL", "Pelvis", UNIVERSAL, 0.2, 0.9},
	{"ThighR", "Pelvis", UNIVERSAL, 0.2, 0.9},
	{"ShinL", "ThighL", HINGE, 0.2, 1.0},
	{"ShinR", "ThighR", HINGE, 0.2, 1.0},
	{"FootL", "ShinL", FIXED},
	{"FootR", "ShinR", FIXED},
}

-- Rider parts that overlap the bike or each other in the riding pose: their
-- collision is off while the rider holds on, and the bike turns it on at a
-- crash. Head and torso keep theirs: any contact of them is a crash.
local HELD_PARTS = {"Pelvis", "ThighL", "ThighR", "ShinL", "ShinR", "FootL", "FootR", "UpperArmL", "UpperArmR",
	"LowerArmL", "LowerArmR", "HandL", "HandR"}

local function Stop(joint, axis, limit)
	local offset = (axis - 1) * AXIS2
	zd.JointSetParam(joint, offset + LO, -limit)
	zd.JointSetParam(joint, offset + HI, limit)
end

-- Meshes and physic objects of one bike and rider; answers the two mesh
-- indices. ObjectsCreate makes the bodies of every object not made yet.
function CreateBikeObjects(bikeFile, riderFile)
	local bike = zd.MeshCreate(bikeFile)
	local rider = zd.MeshCreate(riderFile)
	zd.ObjectPreCreate(BOX, bike, "Body", FIT)
	-- The fork's own mesh spans the handlebar and fender: a slim box along
	-- the steering axis gives it a fork's mass.
	zd.ObjectPreCreate(BOX, bike, "Fork", FIT)
	zd.ObjectSetLength(bike, "Fork", 20, 6, 80)
	zd.ObjectSetPosition(bike, "Fork", 0, 0, -34)
	for _, wheel in ipairs({"FrontWheel", "RearWheel"}) do
		zd.ObjectPreCreate(SPHERE, bike, wheel, FIT)
		zd.ObjectSetLength(bike, wheel, WHEEL_RADIUS, 0, 0)
		zd.ObjectSetMassWheel(bike, wheel, WHEEL_RADIUS, 28, 11)
	end
	for _, part in ipairs(RIDER_PARTS) do
		zd.ObjectPreCreate(part[2], rider, part[1], FIT)
	end
	-- A helmeted head weighs about 6 kg, not the 13 its capsule would.
	zd.ObjectSetDensity(rider, "Head", 0.0005)
	zd.ObjectsCreate()
	-- The fork overlaps the front wheel it is not joined to.
	zd.ObjectEnableCollision(bike, "Fork", 0)
	-- The bike starts waiting with its rider holding on.
	for _, part in ipairs(HELD_PARTS) do
		zd.ObjectEnableCollision(rider, part, 0)
	end
	return bike, rider
end

-- The joints of the bike and of the rider; answers a table of them by role.
function CreateBikeJoints(bike, rider)
	local j = {}
	-- Front wheel: steering about the fork's axis, rolling about the axle,
	-- sprung along the steering axis.
	j.front = zd.JointCreate(0, HINGE2, bike, bike, "Body", "FrontWheel")
	zd.JointSetAxis(j.front, 1, bike, "Fork", 0, 0, 1)
	zd.JointSetAxis(j.front, 2, bike, "FrontWheel", 0, 0, 1)
	-- Rear wheel: a hinge-2 whose steering is held straight, sprung upwards.
	j.rear = zd.JointCreate(0, HINGE2, bike, bike, "Body", "RearWheel")
	zd.JointSetAxis(j.rear, 1, bike, "Body", 0, 0, 1)
	zd.JointSetAxis(j.rear, 2, bike, "RearWheel", 0, 0, 1)
	for _, wheel in ipairs({j.front, j.rear}) do
		Stop(wheel, 1, 0)
		zd.JointSetParam(wheel, SUSP_ERP, SuspensionErp)
		zd.JointSetParam(wheel, SUSP_CFM, SuspensionCfm)
	end
	-- Fork: turns about the steering axis with the front wheel (its stops
	-- follow the negated steering angle: fork first, body second, axis up the fork).
	j.fork = zd.JointCreate(0, HINGE, bike, bike, "Fork", "Body")
	zd.JointSetAxis(j.fork, 1, bike, "Fork", 0, 0, 1)
	Stop(j.fork, 1, 0)
	-- Held until the bike is first placed: the chassis fixed to the world.
	j.hold = zd.JointCreate(0, FIXED, bike, -1, "Body", -1)

	j.rider = {}
	for _, r in ipairs(RIDER_JOINTS) do
		local joint = zd.JointCreate(0, r[3], rider, rider, r[1], r[2])
		j.rider[#j.rider + 1] = {joint = joint, type = r[3], riding = r[4], crashed = r[5]}
		if r[4] then
			Stop(joint, 1, r[4])
			if r[3] == UNIVERSAL then Stop(joint, 2, r[4]) end
		end
	end
	-- The waist rolls the torso about the direction of travel (its first
	-- axis, whose stops the steering sets: the rider leans into the turn)
	-- and pitches it about the sideways axis. A new universal joint has the
	-- two the other way round, and each call turns one axis: the second
	-- stands up out of the way first, so the two never coincide (a joint
	-- whose axes coincide holds nothing).
	j.waist = j.rider[1].joint
	zd.JointSetAxis(j.waist, 2, -1, -1, 0, 0, 1)
	zd.JointSetAxis(j.waist, 1, -1, -1, 0, 1, 0)
	zd.JointSetAxis(j.waist, 2, -1, -1, 1, 0, 0)
	-- Control joints, held while riding: pelvis on the seat, hands on the
	-- grips, feet on the pegs.
	j.seat = zd.JointCreate(0, SLIDER, rider, bike, "Pelvis", "Body")
	zd.JointSetParam(j.seat, LO, 0)
	zd.JointSetParam(j.seat, HI, 0.001)
	j.control = {j.seat}
	for _, part in ipairs({"HandL", "HandR"}) do
		j.control[#j.control + 1] = zd.JointCreate(0, BALL, rider, bike, part, "Fork")
	end
	for _, part in ipairs({"FootL", "FootR"}) do
		j.control[#j.control + 1] = zd.JointCreate(0, BALL, rider, bike, part, "Body")
	end
	j.last = j.control[#j.control]
	return j
end

-- Suspension of both wheels along their first axis.
SuspensionErp = 0.2
SuspensionCfm = 0.0001

-- The bike's tuning, chosen with the tuning experiment (bench/bike_tuning),
-- each value with the reason for it. The angular motor holds the chassis'
-- pitch and lean at their targets and turns its heading; the front wheel
-- follows the direction of travel.
BikeTuning = {
	A = {
		0.0, -- A1 lean target per steering at rest (unused with A3 = A4 = 0)
		0.15, -- A2 lean target per steering at speed, as the motor's B11
		0, -- A3 no steering from the lean error: the motor holds the lean
		0, -- A4 nor from the lean angle
		300, -- A5 front wheel towards the travel at rest: keeps slow turns from sliding
		1500, -- A6 the same at speed: below 1000 a 60 km/h turn slides out
		100, -- A7 minimum speed, as the forward test (1 m/s)
		0.6, -- A8 largest steering angle (34 degrees)
	},
	B = {
		0.2, 0.2, 0.2, -- B1-B3 motor stop ERP at rest: pitch, lean, heading settle in a few steps
		0.2, 0.2, 0.2, -- B4-B6 the same at speed (lower pitch ERP changed no landing)
		-0.3, 0.2, -0.03, -- B7-B9 at rest: pitch per pitch control (W lifts the nose 17 degrees, S dips it),
		-- lean and heading per steering (positive leans, negative turns right)
		-0.3, 0.3, -0.006, -- B10-B12 at speed: the chassis leans 13 degrees into a full-lock turn at 30 km/h;
		-- more heading makes a 60 km/h turn slide
		0, -- B13 not used
		0.3, 0.0, -- B14-B15 lean control leans the chassis, without turning it
		3000, -- B16 reference speed, 108 km/h: braking stops above it, so it lies above the top speed;
		-- the blends reach their speed values
		20, -- B17 seconds allowed between checkpoints
		140000, -- B18 largest drive force: 0-50 km/h in 2.6 s, 60-0 km/h in 19 m
		0.017, -- B19 air drag per speed squared: with B26 it balances the full drive force at 95 km/h,
		-- the top speed on flat ground (a constant drag alone never bounds the speed)
		-62, -- B20 the chassis' height above the ground at rest, negated
		50, -- B21 the airborne fraction is 1 half a metre above that
		-30, -- B22 braking force below the chassis' centre: the nose dips
		-30, -- B23 throttle force as low: no wheelies at full throttle
		1.0, -- B24 front tyre friction on dirt (3 changed no turn)
		1.0, -- B25 rear tyre friction
		20000, -- B26 constant drag: coasting slows by about 1 m/s each second at low speed
	},
	motorStopCfm = 1e-9, -- hard motor stops: the world's 1e-5 lets a chassis of this inertia lean over
	leanGain = 0.35, -- the torso leans 20 degrees into the turn at full steering
	headLimit = 1000, -- head crash limit
	launchSpeed = 500, respawnSpeed = 100, -- 5 m/s after a respawn; respawn once slower than 1 m/s
}

-- Hands the built bike and rider to a new bike of that kind (0 player,
-- 1 computer) with its roles, lists, stops and tuning; answers its number.
local function SetUpBike(kind, number, name, bike, rider, j, t)
	local b = zd.BikeCreate(kind, number, name)
	zd.BikeSetMeshesAndFrames(b, bike, "Seat", rider, "Rider")
	zd.BikeSetReferenceObjectAndJoints(b, bike, "Body", j.front, j.fork, j.rear, rider, "Head", t.headLimit,
		rider, "Torso")
	zd.BikeSetAnimatedCharacterJoint(b, j.waist, t.leanGain, 0, 0)
	zd.BikeSetCameraTarget(b, bike, "Body", rider, "Head")
	-- Head or torso on the ground while riding is a crash.
	zd.BikeSetContactNoControlObjects(b, rider, "Head", "Torso")
	zd.BikeSetControlNoCollisionObjects(b, rider, unpack(HELD_PARTS))
	zd.BikeSetControlJoints(b, unpack(j.control))
	for _, r in ipairs(j.rider) do
		if r.riding then
			zd.BikeAddStop(b, r.joint, 1, r.riding, r.crashed)
			if r.type == UNIVERSAL then zd.BikeAddStop(b, r.joint, 2, r.riding, r.crashed) end
		end
	end
	local A, B = t.A, t.B
	zd.BikeSetParametersControlModelA(b, unpack(A))
	zd.BikeSetParametersControlModelB(b, B[1], B[2], B[3], B[4], B[5], B[6], B[7], B[8], B[9], B[10], B[11],
		B[12], B[13], B[14], B[15], 0, 0, B[16], B[17], B[18], B[19], B[20], B[21], B[22], B[23], B[24], B[25],
		j.hold, B[26])
	zd.BikeSetRespawnParameters(b, t.launchSpeed, t.respawnSpeed)
	zd.BikeInit(b)
	-- BikeInit adds the bike's angular motor right after the joints of the
	-- build. In centimetres the chassis' inertia is large, so the world's
	-- constraint softness would let its stops give way: they get their own.
	local motor = j.last + 1
	for axis = 0, 2 do
		zd.JointSetParam(motor, axis * AXIS2 + STOP_CFM, t.motorStopCfm)
	end
	return b
end

-- One rider on one bike: Bikes and Bikers entries, the bike's kind, number
-- and name. Answers the bike number, the bike and rider meshes and the joints.
function CreateBikeAndRider(kind, number, name, bikeEntry, riderEntry)
	local bike, rider = CreateBikeObjects(bikeEntry.mesh, riderEntry.mesh)
	local j = CreateBikeJoints(bike, rider)
	-- The tuning experiment tries other values through TuneBike.
	if TuneBike then TuneBike(BikeTuning) end
	local b = SetUpBike(kind, number, name, bike, rider, j, BikeTuning)
	return b, bike, rider, j
end
