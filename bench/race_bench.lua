-- The race benchmark's riders, laid over the race scene on long.tra
-- (scripts/race.lua, loaded first as the scene script): the first rider as
-- the race scene makes it and nine more, each placed behind waypoint 0 on
-- the first free spot. The benchmark makes every bike of the scene its own
-- rider (through zd.BikeCreate), so the kind given here is only the race
-- scene's.

local RaceInitScene = InitScene

function InitScene()
	RaceInitScene()
	for number = 2, 10 do
		local bike = Bikes[(number - 1) % #Bikes + 1]
		local rider = Bikers[(number - 1) % #Bikers + 1]
		local b = CreateBikeAndRider(1, number, rider.name, bike, rider)
		zd.BikeSetTransformDB(b, 0, 0, 0, 0, 0)
	end
end
